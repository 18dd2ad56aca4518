#include "WidgetTestSupport.h"

#include "ui/MessageBox.h"
#include "ui/QtSite.h"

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
    texts.sort();
    return texts;
}

} // namespace

class QtSiteTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void shouldMapStylesToMessageBoxes_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<QString>("pressed"); // empty: Enter on the default button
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
        QTest::newRow("question, Enter") << 292 << int(QMessageBox::Question) << yesNo << "Нет"
                                         << "" << 7;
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
                answer =
                    static_cast<int>(site.messageBox(u"Первая строка\r\nвторая", MessageStyle{style}, u"Заголовок"));
            },
            [&](QWidget& window) {
                auto* box = qobject_cast<QMessageBox*>(&window);
                QVERIFY(box != nullptr);
                QCOMPARE(box->windowTitle(), QStringLiteral("Заголовок"));
                QCOMPARE(box->text(), QStringLiteral("Первая строка\nвторая"));
                QCOMPARE(int(box->icon()), icon);
                QCOMPARE(buttonTexts(*box), buttons);
                QVERIFY(box->defaultButton() != nullptr);
                QCOMPARE(box->defaultButton()->text(), defaultButton);
                if (pressed.isEmpty()) {
                    QTest::keyClick(box, Qt::Key_Return);
                    return;
                }
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == pressed) {
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
                }
            });

        QVERIFY(opened);
        QCOMPARE(answer, result);
    }

    void shouldCallReplacementMessageBoxWithOwnerWindow()
    {
        QWidget form;
        auto* inner = new QWidget(&form);
        QtSite site(inner);
        QWidget* parentSeen = nullptr;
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
