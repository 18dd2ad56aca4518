// What a screen reader is told of the control, its ten elements and the entry dialog's boxes,
// read through the accessibility interfaces Qt hands assistive tools.
#include "WidgetTestSupport.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include <memory>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// Reads the navigator through Qt's accessibility interfaces and compares role, name, description
// and value with the Russian texts expected. Apart from the check on the first control, each test
// works on a control that init() builds on a shown form, over a record table that all controls
// share and that is emptied before and after. Tests find an element by object name and pass it to
// accessibleOf(), which aborts the run when Qt has no interface for it, so callers can use the
// reference without a null check.
QAccessibleInterface& accessibleOf(QObject& object)
{
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(&object);
    if (found == nullptr) {
        qFatal("no accessible interface for %s", qPrintable(object.objectName()));
    }
    return *found;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

  private:
    // Owns the control too, through Qt's parent and child rule: resetting the form deletes what
    // kardo_ points to. The raw pointer is therefore valid only from init() until cleanup().
    std::unique_ptr<QWidget> form_;
    KardoWidget* kardo_ = nullptr;
    MessageLog log_;

  private Q_SLOTS:
    // The first control of a process is made before Qt knows the control's own accessible
    // interfaces, so it is the one whose label could be told as a plain display. This runs
    // before every test function, on the process's first control.
    void initTestCase()
    {
        // A form of its own on the stack, since init() has not run yet. The control is its child
        // and goes with it when the function returns.
        QWidget form;
        auto* first = new KardoWidget(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // The reference is taken once and read again after the move below, so the same interface
        // object has to report the new value and not one remembered from its creation.
        QAccessibleInterface& label = accessibleOf(child<QLabel>(*first, "lblNum"));
        QCOMPARE(label.role(), QAccessible::StaticText);
        QCOMPARE(label.text(QAccessible::Name), QStringLiteral("Текущая запись"));
        QCOMPARE(label.text(QAccessible::Value), QStringLiteral("Запись № 1"));
        QCOMPARE(accessibleOf(*first).role(), QAccessible::ToolBar);

        // One field and three records, so MoveLast() has to bring the label from record 1 to
        // record 3.
        openTable(*first, 1, 3);
        first->MoveLast();
        QCOMPARE(label.text(QAccessible::Value), QStringLiteral("Запись № 3"));
        sharedTable() = RecordTable{};
    }

    void init()
    {
        // The table is shared by all controls, so it is emptied before the new control is built;
        // otherwise a test could start with records left by another.
        sharedTable() = RecordTable{};
        form_ = std::make_unique<QWidget>();
        form_->resize(420, 60);
        kardo_ = new KardoWidget(form_.get());
        log_ = MessageLog{};
        log_.attach(*kardo_);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        // The control is destroyed before the table is replaced, so no live control sees its
        // records vanish.
        form_.reset();
        sharedTable() = RecordTable{};
    }

    // Qt Test calls this slot first and then runs the test of the same name once per row. Each
    // row's tag is the element's object name, which the test uses to find the widget, so a tag
    // must match that name exactly.
    void shouldNameAndDescribeEveryElementForWhatItDoes_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("value");

        // Qt Test checks that a streamed value has its column's type. The role column is an int,
        // so the enum value is converted here and in the two rows that are not buttons.
        const int button = QAccessible::Button;
        QTest::newRow("cmdMove_0") << button << "К первой записи"
                                   << "Переходит к первой записи таблицы"
                                   << "";
        QTest::newRow("cmdMove_1") << button << "К предыдущей записи"
                                   << "Переходит на одну запись назад"
                                   << "";
        QTest::newRow("cmdMove_2") << button << "К следующей записи"
                                   << "Переходит на одну запись вперёд"
                                   << "";
        QTest::newRow("cmdMove_3") << button << "К последней записи"
                                   << "Переходит к последней записи таблицы"
                                   << "";
        // On an empty table the bar already shows record 1, so this value needs no records to be
        // opened.
        QTest::newRow("lblNum") << int(QAccessible::StaticText) << "Текущая запись"
                                << "Номер записи, на которой стоит навигатор"
                                << "Запись № 1";
        QTest::newRow("cmdMove_4") << button << "К записи № ..."
                                   << "Переходит к записи, номер которой набран в поле справа"
                                   << "";
        QTest::newRow("txtMoveTo") << int(QAccessible::EditableText) << "Номер записи для перехода"
                                   << "Только цифры; переход к записи — кнопкой «К записи № ...» слева, Enter не "
                                      "переходит"
                                   << "1";
        QTest::newRow("cmdAdd") << button << "Добавить запись"
                                << "Открывает окно ввода новой записи в конец таблицы"
                                << "";
        QTest::newRow("cmdEdit") << button << "Редактировать запись"
                                 << "Открывает окно с полями текущей записи для правки"
                                 << "";
        QTest::newRow("cmdDelete") << button << "Удалить запись"
                                   << "Удаляет текущую запись, спросив подтверждения"
                                   << "";
    }

    void shouldNameAndDescribeEveryElementForWhatItDoes()
    {
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, value);
        QAccessibleInterface& element = accessibleOf(child<QWidget>(*kardo_, QTest::currentDataTag()));

        QCOMPARE(int(element.role()), role);
        QCOMPARE(element.text(QAccessible::Name), name);
        QCOMPARE(element.text(QAccessible::Description), description);
        QCOMPARE(element.text(QAccessible::Value), value);
        // The glyph is no longer what is heard, and the tooltip is still shown.
        if (auto* pushButton = qobject_cast<QPushButton*>(&child<QWidget>(*kardo_, QTest::currentDataTag()))) {
            QCOMPARE(pushButton->toolTip(), name);
        }
    }

    // With no accessible name set by the host, the control's name is its caption. The interface is
    // fetched before the caption changes and read after it, so the name must be worked out at each
    // reading.
    void shouldNameTheControlByItsCaption()
    {
        QAccessibleInterface& control = accessibleOf(*kardo_);
        QCOMPARE(control.role(), QAccessible::ToolBar);
        QCOMPARE(control.text(QAccessible::Name), QStringLiteral("Запись № 1"));
        QCOMPARE(control.text(QAccessible::Description),
                 QStringLiteral("Навигатор по записям таблицы: переход, добавление, правка и удаление записей"));

        kardo_->setCaptionText(QStringLiteral("Контакты"));

        QCOMPARE(control.text(QAccessible::Name), QStringLiteral("Контакты"));
    }

    // The host's name and description are set first and the caption is changed afterwards, which
    // shows that a later caption does not replace what the host chose.
    void shouldLetTheHostNameTheControl()
    {
        kardo_->setAccessibleName(QStringLiteral("Справочник сотрудников"));
        kardo_->setAccessibleDescription(QStringLiteral("Сотрудники отдела"));

        kardo_->setCaptionText(QStringLiteral("Контакты"));

        QAccessibleInterface& control = accessibleOf(*kardo_);
        QCOMPARE(control.text(QAccessible::Name), QStringLiteral("Справочник сотрудников"));
        QCOMPARE(control.text(QAccessible::Description), QStringLiteral("Сотрудники отдела"));
    }

    void shouldTellTheRecordNumberAfterEachMove()
    {
        openTable(*kardo_, 1, 5);
        QAccessibleInterface& label = accessibleOf(child<QLabel>(*kardo_, "lblNum"));

        // Five records, so the button for the last one leads to number 5. The label's value and
        // the control's name follow the move, while the label's own name stays fixed.
        QTest::mouseClick(&child<QPushButton>(*kardo_, "cmdMove_3"), Qt::LeftButton);

        QCOMPARE(label.text(QAccessible::Value), QStringLiteral("Запись № 5"));
        QCOMPARE(label.text(QAccessible::Name), QStringLiteral("Текущая запись"));
        QCOMPARE(accessibleOf(*kardo_).text(QAccessible::Name), QStringLiteral("Запись № 5"));
    }

    void shouldNameEachDialogBoxByItsLabel()
    {
        openTable(*kardo_, 4, 1);
        QStringList names;
        QStringList values;
        // The click does not return until the dialog closes, so the boxes are read in the second
        // callback, while the window is open. The texts are only gathered there and compared
        // later, because a failing QCOMPARE inside a lambda would leave the lambda and not the
        // test.
        const bool opened =
            driveModal([&] { QTest::mouseClick(&child<QPushButton>(*kardo_, "cmdEdit"), Qt::LeftButton); },
                       [&](QWidget& window) {
                           for (int k = 0; k < 4; ++k) {
                               // Kept in a variable so that the pointer from constData() stays
                               // valid during the lookup.
                               const QByteArray name = "txtField_" + QByteArray::number(k);
                               QAccessibleInterface& box = accessibleOf(child<QLineEdit>(window, name.constData()));
                               names << box.text(QAccessible::Name);
                               values << box.text(QAccessible::Value);
                           }
                       });
        // Checked first, so that a dialog that never opened is reported as such and not as two
        // empty lists.
        QVERIFY(opened);
        QCOMPARE(names, QStringList({"Поле 1", "Поле 2", "Поле 3", "Поле 4"}));
        // Each value is the field number, a dot and the record number: 3.1 is field 3 of record 1.
        QCOMPARE(values, QStringList({"1.1", "2.1", "3.1", "4.1"}));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
