// Drives the demo host form the way a user does: open the example, navigate with the bar,
// add a record through the dialog, export to the grid and save to a new file.
#include "app/DemoForm.h"
#include "ui/WidgetTestSupport.h"
#include <kardovia/KardoWidget.h>

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace kardovia;
using namespace kardovia::testing;

namespace {
const QString kExample = QStringLiteral(KARDOVIA_EXAMPLES_DIR "/contacts.txt");
const QString kExpected = QStringLiteral(KARDOVIA_EXPECTED_DIR "/contacts-with-added-record.txt");

QByteArray bytesOf(const QString& path)
{
    // Opened without QIODevice::Text, so line ends come back as they lie on disk and a CR LF is
    // compared as two bytes.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The form's own boxes and both controls' boxes.
void attachLog(DemoForm& form, MessageLog& log)
{
    log.attach(form);
}
} // namespace

// Each test builds its own DemoForm over an INI file inside the temporary folder, attaches a
// MessageLog where it checks message boxes, and then works through the form's methods or by
// clicking child widgets found by object name. The two controls of the form show one table, so a
// change made through one is checked through the other as well.
class DemoFormTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init()
    {
        // The table is reached through a function and belongs to no form, so records of one test
        // would still be there for the next without this fresh one.
        sharedTable() = RecordTable{};
        QVERIFY(dir_.isValid());
    }

    void shouldOpenNavigateAddExportAndSaveTheTable()
    {
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        attachLog(form, log);
        form.show();

        form.openTable(kExample);
        QCOMPARE(form.firstControl().Count(), 25);
        QVERIFY(form.secondControl().isTableOpen());

        KardoWidget& first = form.firstControl();
        // Opening leaves the control on record 1, so two clicks go 1 → 2 → 3.
        QTest::mouseClick(&child<QPushButton>(first, "cmdMove_2"), Qt::LeftButton);
        QTest::mouseClick(&child<QPushButton>(first, "cmdMove_2"), Qt::LeftButton);
        QCOMPARE(first.CurrentPosition(), 3);
        QCOMPARE(first.captionText(), QStringLiteral("Запись № 3"));
        QVERIFY(form.eventLog().toPlainText().contains(QStringLiteral("запись 3: Сидоров Пётр")));

        // The comma and the double quotes are there on purpose: the byte comparison after saving
        // then also covers how such characters are written inside a quoted field.
        const QStringList typed{QStringLiteral("Новиков Олег, мл."), QStringLiteral("+7 900 000-00-01"),
                                QStringLiteral("ООО \"Новый день\"")};
        // The first function opens the dialog by a click, the second receives that dialog, fills
        // it and confirms it. The result is checked afterwards, since without a dialog nothing
        // would have been typed.
        const bool opened =
            driveModal([&] { QTest::mouseClick(&child<QPushButton>(first, "cmdAdd"), Qt::LeftButton); },
                       [&](QWidget& dialog) {
                           for (int k = 0; k < typed.size(); ++k) {
                               // Kept in a variable because constData() points into it; k = 0, 1,
                               // 2 gives txtField_0 to txtField_2.
                               const QByteArray name = "txtField_" + QByteArray::number(k);
                               child<QLineEdit>(dialog, name.constData()).setText(typed[k]);
                           }
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        QVERIFY(opened);
        QCOMPARE(first.Count(), 26);
        QCOMPARE(first.CurrentPosition(), 26);
        // Fields counts from 1 and the list from 0, so field 3 is typed[2].
        QCOMPARE(toQString(toText(first.Fields(3))), typed[2]);
        QCOMPARE(form.secondControl().Count(), 26);

        form.exportToGrid();
        QTableWidget& grid = form.grid();
        // Column 0 holds the marker and row 0 the headings: 1 + 3 fields make 4 columns, 1 + 26
        // records make 27 rows. Record n is therefore row n, and field f is column f.
        QCOMPARE(grid.columnCount(), 4);
        QCOMPARE(grid.rowCount(), 27);
        QCOMPARE(grid.item(0, 1)->text(), QStringLiteral("Поле 1"));
        QCOMPARE(grid.item(1, 1)->text(), QStringLiteral("Иванов Иван Иванович"));
        QCOMPARE(grid.item(26, 2)->text(), typed[1]);
        // The marker stands at the current record, 26 after the addition; row 3, current before
        // it, has an empty cell.
        QCOMPARE(grid.item(26, 0)->text(), QStringLiteral("»"));
        QCOMPARE(grid.item(3, 0)->text(), QString());

        const QString saved = dir_.filePath(QStringLiteral("saved.txt"));
        form.saveTable(saved);
        QCOMPARE(bytesOf(saved), bytesOf(kExpected));
        QVERIFY(!log.messages.empty());
        QCOMPARE(log.messages.back().title, QStringLiteral("Сохранение базы"));
        QCOMPARE(log.messages.back().text, QStringLiteral("База данных сохранена в текстовом файле:\r\n") + saved);
    }

    void shouldSaveATableFilledThroughTheSecondBar()
    {
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        attachLog(form, log);
        // One field per record, which is why the dialog below is filled through txtField_0 alone.
        form.newTable(1);
        const bool opened =
            driveModal([&] { QTest::mouseClick(&child<QPushButton>(form.secondControl(), "cmdAdd"), Qt::LeftButton); },
                       [&](QWidget& dialog) {
                           child<QLineEdit>(dialog, "txtField_0").setText(QStringLiteral("один"));
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        QVERIFY(opened);
        const QString saved = dir_.filePath(QStringLiteral("second.txt"));
        form.saveTable(saved);
        // The four bytes are "один" in code page 1251, one byte a letter; in UTF-8 the word would
        // take eight.
        QCOMPARE(bytesOf(saved), QByteArray("1\r\n1\r\n\"") + QByteArray("\xEE\xE4\xE8\xED") + "\"\r\n");
        QCOMPARE(log.messages.back().title, QStringLiteral("Сохранение базы"));
    }

    void shouldShowAFailedOpenAndKeepTheTable()
    {
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        attachLog(form, log);
        form.openTable(kExample);
        form.openTable(dir_.filePath(QStringLiteral("missing.txt")));
        // Exactly one message, so opening the example before it was silent.
        QCOMPARE(log.messages.size(), size_t(1));
        QCOMPARE(log.messages[0].style, 48);
        QCOMPARE(log.messages[0].title, QStringLiteral("Ошибка!"));
        QCOMPARE(log.messages[0].text, QStringLiteral("Ошибка 53: Файл не найден"));
        QCOMPARE(form.firstControl().Count(), 25);
    }

    void shouldSayInRussianWhichTypedTextCannotBeSaved()
    {
        QSettings settings(dir_.filePath(QStringLiteral("form.ini")), QSettings::IniFormat);
        DemoForm form(settings);
        MessageLog log;
        attachLog(form, log);
        form.openTable(kExample);
        const bool opened =
            driveModal([&] { QTest::mouseClick(&child<QPushButton>(form.firstControl(), "cmdAdd"), Qt::LeftButton); },
                       [&](QWidget& dialog) {
                           typeText(child<QLineEdit>(dialog, "txtField_0"), QStringLiteral("Müller Straße"));
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        QVERIFY(opened);

        const QString target = dir_.filePath(QStringLiteral("refused.txt"));
        form.saveTable(target);

        QCOMPARE(log.messages.size(), size_t(1));
        // The new record is 25 + 1 = 26. Neither "ü" nor "ß" is in the code page, and the message
        // names the first of them.
        QCOMPARE(log.messages[0].text, QStringLiteral("Ошибка 5: Поле 1 записи 26 нельзя сохранить в текстовом файле: "
                                                      "символ «ü» (U+00FC) не входит в кодовую страницу 1251"));
        QCOMPARE(log.messages[0].title, QStringLiteral("Ошибка!"));
        QVERIFY(!QFile::exists(target));
    }

    void shouldBringBackPositionsAndCaptionsOnTheNextStart()
    {
        const QString file = dir_.filePath(QStringLiteral("restart.ini"));
        {
            // The inner block ends the first run: the form goes before the settings it refers to,
            // and QSettings writes pending changes out on destruction, before the second one reads
            // the same file.
            QSettings settings(file, QSettings::IniFormat);
            DemoForm form(settings);
            QCOMPARE(form.secondControl().captionText(), QStringLiteral("Контакты"));
            form.openTable(kExample);
            Integer target = 7;
            form.firstControl().MoveTo(target);
            form.secondControl().MoveLast();
            form.close();
        }
        QSettings settings(file, QSettings::IniFormat);
        DemoForm form(settings);
        // Nothing is opened or moved on this second form, so 7 and 25 must be in place once it is
        // constructed.
        QCOMPARE(form.firstControl().CurrentPosition(), 7);
        QCOMPARE(form.firstControl().captionText(), QStringLiteral("Запись № 7"));
        QCOMPARE(form.secondControl().CurrentPosition(), 25);
        // The first caption follows the record number, while this one stays the same even after
        // MoveLast.
        QCOMPARE(form.secondControl().captionText(), QStringLiteral("Контакты"));
    }

  private:
    // One folder serves all tests of the run, so files that must start out absent or unshared have
    // names of their own, such as restart.ini. It is removed with its contents when the test
    // object goes.
    QTemporaryDir dir_;
};

QTEST_MAIN(DemoFormTest)
#include "DemoFormTest.moc"
