// What the database layer tells the user reads in Russian, as every box that shows it does, and
// in English once the English translation the build makes is installed: the large-table
// model's errors and the conflict its adapter reports for a record another connection deleted.
#include "sql/KeyedTableAdapter.h"
#include "sql/KeyedTableModel.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

using namespace kardovia;

namespace {

// Russian but for the names it quotes.
bool isRussian(QString text)
{
    static const QRegularExpression quoted(QStringLiteral("«[^»]*»"));
    text.remove(quoted);
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    return text.contains(cyrillic) && !text.contains(latinWord);
}

bool isEnglish(const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return !text.isEmpty() && !text.contains(cyrillic);
}

// The texts a user may be shown: the conflict's detail of an edit and of a delete of a record
// another connection deleted, and the errors of a missing table, key and column.
QStringList toldTexts(const QString& path)
{
    QStringList told;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shown"));
        db.setDatabaseName(path);
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        if (!db.open() || !other.open()) {
            return {QStringLiteral("(no database)")};
        }
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS contacts"));
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT)"));
        QSqlQuery(db).exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS pairs (a INTEGER, b INTEGER, PRIMARY KEY (a, b))"));
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO contacts VALUES (1, 'Анна'), (2, 'Борис')"));

        KeyedTableModel model(nullptr, db);
        KeyedTableAdapter adapter(&model);
        // The rows shown, and so read, before the other connection deletes them.
        if (model.setTable(QStringLiteral("contacts")) && model.select() && model.rowCount() == 2 &&
            model.data(model.index(1, 1)).toString() == QStringLiteral("Борис")) {
            QSqlQuery(other).exec(QStringLiteral("DELETE FROM contacts"));
            ModelFailure edit;
            told << (adapter.updateRecord(0, {{1, QStringLiteral("Вера")}}, edit) ? QStringLiteral("(stored)")
                                                                                  : edit.detail);
            ModelFailure removal;
            told << (adapter.removeRecord(1, removal) ? QStringLiteral("(deleted)") : removal.detail);
        }
        for (const auto& [table, key] :
             {std::pair{QStringLiteral("nowhere"), QString()}, std::pair{QStringLiteral("pairs"), QString()},
              std::pair{QStringLiteral("contacts"), QStringLiteral("nothing")}}) {
            told << (model.setTable(table, key) ? QStringLiteral("(set)") : model.lastError().text());
        }
        told << (model.select() ? QStringLiteral("(selected)") : model.lastError().text());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shown"));
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return told;
}

} // namespace

class SqlTextsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;

  private slots:
    void shouldTellInRussian()
    {
        const QStringList told = toldTexts(dir_.filePath(QStringLiteral("russian.sqlite")));
        QCOMPARE(told.size(), 6);
        for (const QString& text : told) {
            QVERIFY2(isRussian(text), qPrintable(text));
        }
        QCOMPARE(told[0], told[1]);
    }

    void shouldTellInEnglishWithTheTranslation()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral("kardovia_en"), QStringLiteral(KARDOVIA_TRANSLATIONS_DIR)));
        QVERIFY(QCoreApplication::installTranslator(&english));
        const QStringList told = toldTexts(dir_.filePath(QStringLiteral("english.sqlite")));
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(told.size(), 6);
        for (const QString& text : told) {
            QVERIFY2(isEnglish(text), qPrintable(text));
        }
        QVERIFY2(told[0].startsWith(QStringLiteral("The record is no longer stored")), qPrintable(told[0]));
    }
};

QTEST_GUILESS_MAIN(SqlTextsTest)
#include "SqlTextsTest.moc"
