// The database tab's table file in and out, as the Файл menu does it: an import into a new
// table of the tab's database, shown once it is there, told how far it came and stopped
// leaving no table; an export of the shown table that gives the example file's own bytes
// back, and one the file cannot hold refused in the form's error box with the file untouched.
#include "app/ContactsDatabase.h"
#include "app/DatabaseTab.h"
#include "app/DemoForm.h"
#include "ui/WidgetTestSupport.h"
#include <kardovia/DatabaseError.h>
#include <kardovia/Error.h>

#include <QAction>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <utility>
#include <vector>

using namespace kardovia;
using namespace kardovia::testing;

namespace {
const QString kExample = QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs `statement` on the tab's own connection.
bool execute(const DatabaseTab& tab, const QString& statement)
{
    QSqlQuery query(tab.database());
    const bool done = query.exec(statement);
    if (!done) {
        qWarning("%s", qPrintable(query.lastError().text()));
    }
    return done;
}
} // namespace

class DatabaseTransferTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init()
    {
        QVERIFY(dir_.isValid());
        database_ = dir_.filePath(QStringLiteral("contacts-%1.sqlite").arg(++made_));
        QCOMPARE(createContactsDatabase(kExample, database_), QString());
        settings_ = std::make_unique<QSettings>(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        form_ = std::make_unique<DemoForm>(*settings_);
        log_ = MessageLog();
        log_.attach(*form_);
        QCOMPARE(form_->databaseTab().open(database_), QString());
    }

    void cleanup()
    {
        form_.reset();
        settings_.reset();
    }

    // The import is told after each batch how far it came, ends at all of the file's records,
    // and the tab shows the new table with the fields' own names.
    void shouldImportIntoANewTableAndShowIt()
    {
        DatabaseTab& tab = form_->databaseTab();
        std::vector<std::pair<int, int>> heard;
        QVERIFY(tab.importTableFile(kExample, QStringLiteral("imported"), [&](int stored, int total) {
            heard.emplace_back(stored, total);
            return true;
        }));
        QVERIFY(!heard.empty());
        QCOMPARE(heard.back(), std::make_pair(25, 25));
        QCOMPARE(tab.tableName(), QStringLiteral("imported"));
        QCOMPARE(tab.view().model()->rowCount(), 25);
        QCOMPARE(tab.view().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Поле 1"));
        QCOMPARE(tab.view().model()->index(2, 0).data().toString(), QStringLiteral("Сидоров Пётр"));
        QVERIFY(tab.database().tables().contains(QStringLiteral("contacts")));
    }

    // Stopped from its progress, the import leaves no table and the tab as it was; through the
    // form, a table that is there already is refused in the error box.
    void shouldLeaveNoTableWhenTheImportIsStoppedOrRefused()
    {
        DatabaseTab& tab = form_->databaseTab();
        int asked = 0;
        QVERIFY(!tab.importTableFile(kExample, QStringLiteral("imported"), [&](int, int) { return ++asked < 1; }));
        QCOMPARE(asked, 1);
        QVERIFY(!tab.database().tables().contains(QStringLiteral("imported")));
        QCOMPARE(tab.tableName(), QStringLiteral("contacts"));

        QVERIFY(!form_->importIntoDatabase(kExample, QStringLiteral("contacts")));
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QVERIFY2(log_.messages[0].text.contains(QStringLiteral("уже есть таблица «contacts»")),
                 qPrintable(log_.messages[0].text));
        QVERIFY(!form_->importIntoDatabase(dir_.filePath(QStringLiteral("missing.txt")), QStringLiteral("other")));
        QCOMPARE(log_.messages.size(), std::size_t{2});
        QVERIFY2(log_.messages[1].text.startsWith(QStringLiteral("Ошибка 53:")), qPrintable(log_.messages[1].text));
        QVERIFY(!tab.database().tables().contains(QStringLiteral("other")));

        QVERIFY(form_->importIntoDatabase(kExample, QStringLiteral("other")));
        QCOMPARE(tab.tableName(), QStringLiteral("other"));
        QCOMPARE(log_.messages.size(), std::size_t{2});
    }

    // The form's import shows its progress window, whose "Отмена" stops it: no table is left
    // and the tab shows what it showed.
    void shouldStopTheImportFromItsProgressWindow()
    {
        form_->setImportProgressDelay(0);
        form_->show();
        bool seen = false;
        QTimer::singleShot(0, form_.get(), [&] {
            auto* progress = form_->findChild<QProgressDialog*>(QStringLiteral("importProgress"));
            seen = progress != nullptr && progress->isVisible();
            if (progress != nullptr) {
                QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        QVERIFY(!form_->importIntoDatabase(kExample, QStringLiteral("imported")));
        QVERIFY(seen);
        QVERIFY(!form_->databaseTab().database().tables().contains(QStringLiteral("imported")));
        QCOMPARE(form_->databaseTab().tableName(), QStringLiteral("contacts"));
        QVERIFY(log_.messages.empty());

        QVERIFY(form_->importIntoDatabase(kExample, QStringLiteral("imported")));
        QCOMPARE(form_->databaseTab().tableName(), QStringLiteral("imported"));
    }

    // The contacts, less the key the database gave them, go back into the very bytes they came
    // from; so does a table imported without a key.
    void shouldExportTheShownTableIntoTheSameBytes()
    {
        DatabaseTab& tab = form_->databaseTab();
        const QString exported = dir_.filePath(QStringLiteral("exported.txt"));
        QVERIFY(form_->exportDatabaseTable(exported));
        QCOMPARE(bytesOf(exported), bytesOf(kExample));

        QVERIFY(tab.importTableFile(exported, QStringLiteral("again")));
        const QString twice = dir_.filePath(QStringLiteral("twice.txt"));
        tab.exportTableFile(twice);
        QCOMPARE(bytesOf(twice), bytesOf(kExample));
        QVERIFY(log_.messages.empty());
    }

    // What a table file cannot hold is refused with its number in the form's error box, and
    // the file that was there stays as it was.
    void shouldRefuseWhatTheFileCannotHold_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("said");
        QTest::addRow("a character outside the code page")
            << QStringList{QStringLiteral("UPDATE contacts SET \"Организация\" = 'ООО \"日本\"' WHERE id = 7")}
            << QStringLiteral("Ошибка 5:");
        QTest::addRow("32768 records")
            << QStringList{QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 26 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                          "32768) INSERT INTO contacts SELECT i, 'x' || i, '', '' FROM n")}
            << QStringLiteral("Ошибка 6:");
    }

    void shouldRefuseWhatTheFileCannotHold()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, said);
        DatabaseTab& tab = form_->databaseTab();
        for (const QString& statement : statements) {
            QVERIFY(execute(tab, statement));
        }
        const QString target = dir_.filePath(QStringLiteral("kept.txt"));
        writeFile(target, "1\r\n1\r\n\"kept\"\r\n");

        QVERIFY(!form_->exportDatabaseTable(target));
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QVERIFY2(log_.messages[0].text.startsWith(said), qPrintable(log_.messages[0].text));
        QCOMPARE(bytesOf(target), QByteArray("1\r\n1\r\n\"kept\"\r\n"));
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("kept*")}, QDir::Files), QStringList{"kept.txt"});
    }

    // The two commands are offered while the database tab is in front, with a table open.
    void shouldOfferTheCommandsWithTheDatabaseTabInFront()
    {
        auto* importAction = form_->findChild<QAction*>(QStringLiteral("importTableFileAction"));
        auto* exportAction = form_->findChild<QAction*>(QStringLiteral("exportTableFileAction"));
        QVERIFY(importAction != nullptr && exportAction != nullptr);
        QCOMPARE(importAction->text(), QStringLiteral("&Импорт из файла таблицы…"));
        QCOMPARE(exportAction->text(), QStringLiteral("Э&кспорт в файл таблицы…"));
        QVERIFY(!importAction->isEnabled());
        QVERIFY(!exportAction->isEnabled());
        form_->showDatabase();
        QVERIFY(importAction->isEnabled());
        QVERIFY(exportAction->isEnabled());

        DemoForm empty(*settings_);
        empty.showDatabase();
        QVERIFY(!empty.findChild<QAction*>(QStringLiteral("importTableFileAction"))->isEnabled());
        QVERIFY(!empty.findChild<QAction*>(QStringLiteral("exportTableFileAction"))->isEnabled());
    }

  private:
    QTemporaryDir dir_;
    QString database_;
    int made_ = 0;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<DemoForm> form_;
    MessageLog log_;
};

QTEST_MAIN(DatabaseTransferTest)
#include "DatabaseTransferTest.moc"
