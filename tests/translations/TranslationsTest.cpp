// kardovia::installTranslations() as a host calls it, through the shared widgets library: the
// probe program runs under one system locale after another, from the build tree and from a
// scratch prefix laid out as an install, and prints what each call installed.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text the widgets show when no translator is in force, so it is expected beside "false" as
// well as after Russian was asked for.
const QString kRussian = QStringLiteral("Добавить запись | ОК");
const QString kEnglish = QStringLiteral("Add record | OK");

// The probe's output under a locale environment of LANG (every LC_ variable and LANGUAGE
// cleared) and LANGUAGE where given, with LD_LIBRARY_PATH where given.
QStringList probe(const QStringList& arguments, const QString& lang, const QString& language = {},
                  const QString& libraries = {})
{
    // Starting from the inherited environment keeps whatever else the probe needs to run; only the
    // language variables are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries inside the loop does not disturb it.
    // LC_ALL or LC_MESSAGES left over from the developer's shell would win over the LANG set
    // below.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE")) {
            environment.remove(name);
        }
    }
    environment.insert(QStringLiteral("LANG"), lang);
    if (!language.isEmpty()) {
        environment.insert(QStringLiteral("LANGUAGE"), language);
    }
    // Left empty, an LD_LIBRARY_PATH inherited from the caller stays as it was.
    if (!libraries.isEmpty()) {
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KARDOVIA_PROBE), arguments);
    // A probe that could not start, ran past 30 seconds, crashed or returned non-zero ends up
    // here, since waitForFinished() is false for the first two.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // The failure comes back as an ordinary output line, so the caller's comparison fails and
        // prints the probe's own error text.
        return {QStringLiteral("the probe failed: ") + QString::fromUtf8(process.readAllStandardError())};
    }
    // Skipping empty parts drops the piece after the last newline, which would otherwise count as
    // one more line.
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Builds the line expected for one call, for example "en true: Add record | OK".
QString said(const char* language, bool installed, const QString& texts)
{
    return QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(language), installed ? "true" : "false", texts);
}

} // namespace

// Each row starts a process of its own, so translators and locale settings never carry over from
// one row to the next; only the calls within one row share them.
class TranslationsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The calls column becomes the probe's arguments, run in order in one process, and expected
    // holds one line per call. The argument "-" stands for asking without naming a language.
    void shouldFollowTheAskedLanguageWhateverTheSystemLocale_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("expected");

        const QStringList english{said("en", true, kEnglish)};
        for (const char* lang : {"C.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ru_RU.UTF-8"}) {
            QTest::addRow("en under %s", lang) << lang << QString() << QStringList{"en"} << english;
        }
        QTest::newRow("en_US and en-GB are English")
            << "C.UTF-8" << QString() << QStringList{"en_US", "en-GB"}
            << QStringList{said("en_US", true, kEnglish), said("en-GB", true, kEnglish)};
        QTest::newRow("the default under en_US")
            << "en_US.UTF-8" << QString() << QStringList{"-"} << QStringList{said("-", true, kEnglish)};
        // The text alone cannot tell this row from the one under ru_RU: both read Russian, but
        // here the result is false.
        QTest::newRow("the default under C stays Russian")
            << "C.UTF-8" << QString() << QStringList{"-"} << QStringList{said("-", false, kRussian)};
        QTest::newRow("the default under de_DE stays Russian")
            << "de_DE.UTF-8" << QString() << QStringList{"-"} << QStringList{said("-", false, kRussian)};
        QTest::newRow("the default under ru_RU is Russian")
            << "ru_RU.UTF-8" << QString() << QStringList{"-"} << QStringList{said("-", true, kRussian)};
        // LANGUAGE gives an ordered list: "de" is passed over and "en" taken, although LANG is
        // German too.
        QTest::newRow("the default takes the first language Kardovia has")
            << "de_DE.UTF-8"
            << "de:en" << QStringList{"-"} << QStringList{said("-", true, kEnglish)};
        QTest::newRow("Russian before English in the UI languages")
            << "de_DE.UTF-8"
            << "ru:en" << QStringList{"-"} << QStringList{said("-", true, kRussian)};
        // Both calls run in one process, so the second line reads Russian only if the English
        // translator has gone.
        QTest::newRow("ru removes what en installed")
            << "en_US.UTF-8" << QString() << QStringList{"en", "ru"}
            << QStringList{said("en", true, kEnglish), said("ru", true, kRussian)};
        // A call that returns false still takes the earlier English away, so the texts are Russian
        // after "de" and stay so after "xx".
        QTest::newRow("a language Kardovia lacks leaves Russian")
            << "en_US.UTF-8" << QString() << QStringList{"en", "de", "xx"}
            << QStringList{said("en", true, kEnglish), said("de", false, kRussian), said("xx", false, kRussian)};
        // With two translators installed, "ru" could remove one and leave the other still
        // translating; the Russian last line rules that out.
        QTest::newRow("en twice installs one translator")
            << "C.UTF-8" << QString() << QStringList{"en", "en", "ru"}
            << QStringList{said("en", true, kEnglish), said("en", true, kEnglish), said("ru", true, kRussian)};
    }

    void shouldFollowTheAskedLanguageWhateverTheSystemLocale()
    {
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, expected);

        const QStringList lines = probe(calls, lang, language);
        // value(0) gives an empty string when there is no output, so the comparison fails instead
        // of reading past the list. A failed probe shows its message here.
        QCOMPARE(lines.value(0),
                 QStringLiteral("folder: ") + QDir(QStringLiteral(KARDOVIA_BUILD_TRANSLATIONS)).canonicalPath());
        QCOMPARE(lines.mid(1), expected);
    }

    void shouldRefuseBeforeTheApplicationExists()
    {
        // The whole output is compared: a single line, with no folder line before it.
        QCOMPARE(probe({QStringLiteral("--no-app"), QStringLiteral("en")}, QStringLiteral("en_US.UTF-8")),
                 QStringList{said("en", false, kRussian)});
    }

    // The library copied into PREFIX/LIBDIR and the translation into
    // PREFIX/share/kardovia/translations, as an install lays them out, far from the build.
    void shouldFindTheTranslationsBesideAnInstalledLibrary()
    {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QString libraries = prefix.filePath(QStringLiteral(KARDOVIA_LIBDIR));
        const QString translations = prefix.filePath(QStringLiteral("share/kardovia/translations"));
        QVERIFY(QDir().mkpath(libraries) && QDir().mkpath(translations));
        // The definition is a list of source>name pairs parted by "|": "a>b|c>d" copies file a as
        // b and file c as d. Each entry needs its ">", as both halves are read by index.
        for (const QString& pair : QStringLiteral(KARDOVIA_LIBRARIES).split(u'|')) {
            const QStringList fileAndName = pair.split(u'>');
            QVERIFY2(QFile::copy(fileAndName[0], libraries + u'/' + fileAndName[1]), qPrintable(pair));
        }
        // QFile::copy() creates no folders, so the mkpath() above has to come first.
        QVERIFY(QFile::copy(QStringLiteral(KARDOVIA_BUILD_TRANSLATIONS "/kardovia_en.qm"),
                            translations + QStringLiteral("/kardovia_en.qm")));

        // The library path points the loader at the copies. The folder line then proves which
        // library answered, because it must name the prefix and not the build tree.
        const QStringList lines =
            probe({QStringLiteral("en"), QStringLiteral("-")}, QStringLiteral("C.UTF-8"), {}, libraries);
        // canonicalPath() resolves links, which a temporary folder's path may contain. Under the C
        // locale the second call finds no language to install, so the text returns to Russian.
        QCOMPARE(lines, (QStringList{QStringLiteral("folder: ") + QDir(translations).canonicalPath(),
                                     said("en", true, kEnglish), said("-", false, kRussian)}));
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
