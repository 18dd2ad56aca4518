// A form made in Qt Designer with two controls on it, compiled by uic as any host's form is:
// the captions set there show when the form runs, and the form's layout keeps the bars whole.
#include "WidgetTestSupport.h"

#include "ui_ContactsForm.h"

#include <QLabel>
#include <QPushButton>

using namespace kardovia;
using namespace kardovia::testing;

class UiFormTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void cleanup() { sharedTable() = RecordTable{}; }

    void shouldShowTheCaptionsSetInTheForm()
    {
        QWidget form;
        Ui::ContactsForm ui;
        ui.setupUi(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // A translatable caption and one marked not to be translated.
        QCOMPARE(ui.contacts->captionText(), QStringLiteral("Контакты"));
        QCOMPARE(child<QLabel>(*ui.contacts, "lblNum").text(), QStringLiteral("Контакты"));
        QCOMPARE(child<QLabel>(*ui.notes, "lblNum").text(), QStringLiteral("Заметки"));
        QCOMPARE(ui.contacts->objectName(), QStringLiteral("contacts"));
        QCOMPARE(ui.contacts->CurrentPosition(), 1);

        // The form was designed 300 px wide; its layout does not squeeze the bars below 390.
        QCOMPARE(ui.contacts->size(), QSize(390, 27));
        QCOMPARE(ui.notes->size(), QSize(390, 27));
        QVERIFY(form.width() >= 390);
    }

    void shouldWorkAsAnyControlOnTheForm()
    {
        QWidget form;
        Ui::ContactsForm ui;
        ui.setupUi(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        openTable(*ui.contacts, 2, 3);
        QTest::mouseClick(&child<QPushButton>(*ui.contacts, "cmdMove_3"), Qt::LeftButton);

        QCOMPARE(ui.contacts->CurrentPosition(), 3);
        // A caption that is no record number stays as the form set it.
        QCOMPARE(child<QLabel>(*ui.contacts, "lblNum").text(), QStringLiteral("Контакты"));
        QCOMPARE(ui.notes->Count(), 3); // one table for both
    }
};

QTEST_MAIN(UiFormTest)
#include "UiFormTest.moc"
