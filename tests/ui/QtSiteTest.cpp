/*
 * Drives QtSite against real Qt message boxes and compares both what the box shows and what the
 * caller gets back. The data slot supplies a style number, the expected look and a way to dismiss
 * the box; the slot it feeds opens the box inside driveModal, inspects it while it is modal and
 * dismisses it, so that the blocked call returns its answer. The other slots look at the button
 * roles, at a replacement function standing in for the box, and at the signals for a beep and a
 * property change. The slots share no state: each builds the site it needs.
 */
#include "WidgetTestSupport.h"

#include "ui/MessageBox_p.h"
#include "ui/QtSite_p.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts << button->text();
    }
    // Sorted so that the order in which the box lists its buttons does not matter. The lists in
    // the data rows are therefore written in code unit order: Да, Нет, Отмена.
    texts.sort();
    return texts;
}

} // namespace

class QtSiteTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldMapStylesToMessageBoxes_data()
    {
        // The enums travel as int, so a row can give a style by its bare number and a mismatch
        // prints as two numbers.
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        // A button's text; empty: Enter on the default button; "Esc"; "close": the window's
        // close button.
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("result");

        const QStringList ok{"ОК"};
        const QStringList yesNo{"Да", "Нет"};
        QTest::newRow("information") << 64 << int(QMessageBox::Information) << ok << "ОК"
                                     << "ОК" << 1;
        QTest::newRow("exclamation") << 48 << int(QMessageBox::Warning) << ok << "ОК"
                                     << "ОК" << 1;
        QTest::newRow("question, Да") << 292 << int(QMessageBox::Question) << yesNo << "Нет"
                                      << "Да" << 6;
        QTest::newRow("question, Нет") << 292 << int(QMessageBox::Question) << yesNo << "Нет"
                                       << "Нет" << 7;
        // An empty `pressed` sends Enter, which takes the default button. Here that is Нет, so the
        // expected result is 7, the same as for a click on Нет.
        QTest::newRow("question, Enter") << 292 << int(QMessageBox::Question) << yesNo << "Нет"
                                         << "" << 7;
        const QStringList yesNoCancel{"Да", "Нет", "Отмена"};
        // One style number, 35, with each way of answering it. Enter lands on Да here, the default
        // of this style, while Esc and the window's close button both have to come back as Cancel.
        const struct {
            const char* name;
            const char* pressed;
            MessageResult result;
        } answers[] = {{"Да", "Да", MessageResult::Yes},
                       {"Нет", "Нет", MessageResult::No},
                       {"Отмена", "Отмена", MessageResult::Cancel},
                       {"Enter", "", MessageResult::Yes},
                       {"Esc", "Esc", MessageResult::Cancel},
                       {"close", "close", MessageResult::Cancel}};
        for (const auto& answer : answers) {
            QTest::addRow("question with Отмена, %s", answer.name)
                << 35 << int(QMessageBox::Question) << yesNoCancel << "Да" << answer.pressed << int(answer.result);
        }
    }

    void shouldMapStylesToMessageBoxes()
    {
        QFETCH(int, style);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, defaultButton);
        QFETCH(QString, pressed);
        QFETCH(int, result);
        QWidget owner;
        QtSite site(&owner);
        int answer = 0;

        const bool opened = driveModal(
            [&] {
                // The text goes in with "\r\n" and is expected in the box with a plain "\n". The
                // call blocks until the box is closed, so `answer` is set only after the second
                // lambda has dismissed it.
                answer =
                    static_cast<int>(site.messageBox(u"Первая строка\r\nвторая", MessageStyle{style}, u"Заголовок"));
            },
            [&](QWidget& window) {
                auto* box = qobject_cast<QMessageBox*>(&window);
                // A check that fails in here returns from this lambda only; the slot itself goes
                // on to the checks after driveModal.
                QVERIFY(box != nullptr);
                QCOMPARE(box->windowTitle(), QStringLiteral("Заголовок"));
                QCOMPARE(box->text(), QStringLiteral("Первая строка\nвторая"));
                QCOMPARE(int(box->icon()), icon);
                QCOMPARE(buttonTexts(*box), buttons);
                QVERIFY(box->defaultButton() != nullptr);
                QCOMPARE(box->defaultButton()->text(), defaultButton);
                // The keys go to the box itself, not to a button, so the dialog's own handling of
                // Enter and Esc decides the answer.
                if (pressed.isEmpty() || pressed == QStringLiteral("Esc")) {
                    QTest::keyClick(box, pressed.isEmpty() ? Qt::Key_Return : Qt::Key_Escape);
                    return;
                }
                if (pressed == QStringLiteral("close")) {
                    box->close();
                    return;
                }
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == pressed) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                }
            });

        // Comes before the comparison because without a box `answer` would still be the 0 it
        // started with.
        QVERIFY(opened);
        QCOMPARE(answer, result);
    }

    // The roles put the buttons in the platform's order for Yes, No and Cancel.
    void shouldGiveTheQuestionWithCancelTheRolesOfYesNoAndCancel()
    {
        // Filled in the order Да, Нет, Отмена by looking each text up, so the box's own button
        // order has no part in it. A missing button leaves the list short and fails the
        // comparison.
        QList<QMessageBox::ButtonRole> roles;
        const bool opened = driveModal(
            [&] { (void)showMessageBox(nullptr, QStringLiteral("?"), MessageStyle::QuestionYesNoCancel, {}); },
            [&](QWidget& window) {
                auto& box = static_cast<QMessageBox&>(window);
                for (const char* text : {"Да", "Нет", "Отмена"}) {
                    for (QAbstractButton* button : box.buttons()) {
                        if (button->text() == QString::fromUtf8(text)) {
                            roles << box.buttonRole(button);
                        }
                    }
                }
                // The answer is thrown away, but the box has to be closed for showMessageBox to
                // return.
                box.close();
            });
        QVERIFY(opened);
        QCOMPARE(roles, (QList{QMessageBox::YesRole, QMessageBox::NoRole, QMessageBox::RejectRole}));
    }

    // The site is built on a child widget, yet the function must be handed the top-level window
    // around it.
    void shouldCallReplacementMessageBoxWithOwnerWindow()
    {
        QWidget form;
        auto* inner = new QWidget(&form);
        QtSite site(inner);
        QWidget* parentSeen = nullptr;
        // Returns 6 only when text, style and title all arrive unchanged, and 0 otherwise, so the
        // single comparison of the result covers the three arguments.
        site.setMessageBoxFunction([&](QWidget* parent, const QString& text, MessageStyle style, const QString& title) {
            parentSeen = parent;
            return text == QStringLiteral("?") && style == MessageStyle{292} && title == QStringLiteral("t")
                       ? MessageResult{6}
                       : MessageResult{0};
        });
        QCOMPARE(site.messageBox(u"?", MessageStyle{292}, u"t"), MessageResult{6});
        QCOMPARE(parentSeen, &form);
    }

    void shouldAnnounceBeepAndPropertyChange()
    {
        QtSite site(nullptr);
        // Both spies are made before the calls, since a spy records only what is emitted after it
        // is connected.
        QSignalSpy beeps(&site, &QtSite::beeped);
        QSignalSpy notified(&site, &QtSite::propertyChangeNotified);

        site.beep();
        site.propertyChanged(u"Caption");

        QCOMPARE(beeps.count(), 1);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.at(0).at(0).toString(), QStringLiteral("Caption"));
    }
};

QTEST_MAIN(QtSiteTest)
#include "QtSiteTest.moc"
