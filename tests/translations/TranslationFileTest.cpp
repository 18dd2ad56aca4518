// The English translation kept in the tree: every text has its finished English, with the same
// placeholders as its source, and the sources hold no text the file lacks.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

struct Message {
    QString source;
    QString translation;
    QString type; // empty for a finished translation; "unfinished", "vanished", "obsolete"
};

std::vector<Message> messagesOf(const QString& path)
{
    std::vector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("cannot read %s", qPrintable(path));
    }
    QXmlStreamReader xml(&file);
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("context")) {
            continue;
        }
        if (xml.name() == QLatin1String("name") && xml.attributes().isEmpty()) {
            const QString context = xml.readElementText();
            if (context != QLatin1String("Kardovia")) {
                qFatal("a text outside the one context: %s", qPrintable(context));
            }
        } else if (xml.name() == QLatin1String("source")) {
            current = {xml.readElementText(), {}, {}};
        } else if (xml.name() == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            messages.push_back(current);
        }
    }
    if (xml.hasError()) {
        qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    }
    return messages;
}

// What a translation must carry over from its source: the arguments, the window-modified mark,
// the line breaks and the number of mnemonic marks.
QStringList placeholdersOf(const QString& text)
{
    static const QRegularExpression marks(QStringLiteral("%\\d|\\[\\*\\]|\\n|;;"));
    QStringList found;
    for (const QRegularExpressionMatch& match : marks.globalMatch(text)) {
        found << match.captured();
    }
    found.sort();
    found << QString::number(text.count(u'&'));
    return found;
}

QStringList describe(const std::vector<Message>& messages)
{
    QStringList lines;
    for (const Message& message : messages) {
        lines << QStringLiteral("%1 [%2]").arg(message.source, message.type);
    }
    return lines;
}

} // namespace

class TranslationFileTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldGiveEveryTextAFinishedEnglishWithItsPlaceholders()
    {
        const std::vector<Message> messages = messagesOf(QStringLiteral(KARDOVIA_TS_FILE));
        QVERIFY(!messages.empty());
        static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        for (const Message& message : messages) {
            QVERIFY2(message.type.isEmpty(), qPrintable(message.source + QStringLiteral(": ") + message.type));
            QVERIFY2(!message.translation.isEmpty(), qPrintable(message.source));
            QVERIFY2(!message.translation.contains(cyrillic), qPrintable(message.translation));
            QCOMPARE(placeholdersOf(message.translation), placeholdersOf(message.source));
        }
    }

    // lupdate over the translated sources (the models', the widgets', the demo's and the database
    // layer's), into a copy of the file: a text the file lacks comes in unfinished, a text the
    // sources no longer have is marked vanished.
    void shouldHoldEveryTextOfTheSourcesAndNoOther()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("kardovia_en.ts"));
        QVERIFY(QFile::copy(QStringLiteral(KARDOVIA_TS_FILE), copy));
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList sources = QStringLiteral(KARDOVIA_TRANSLATED_SOURCES).split(u'|');
        lupdate.start(QStringLiteral(KARDOVIA_LUPDATE),
                      QStringList{QStringLiteral("-locations"), QStringLiteral("none")} + sources +
                          QStringList{QStringLiteral("-ts"), copy});
        QVERIFY(lupdate.waitForFinished(60000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());

        std::vector<Message> stale;
        for (const Message& message : messagesOf(copy)) {
            if (!message.type.isEmpty()) {
                stale.push_back(message);
            }
        }
        QVERIFY2(stale.empty(), qPrintable(QStringLiteral("texts without English or without a source "
                                                          "(cmake --build BUILD --target "
                                                          "kardovia_update_translations, then translate):\n") +
                                           describe(stale).join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TranslationFileTest)
#include "TranslationFileTest.moc"
