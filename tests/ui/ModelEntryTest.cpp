// The entry dialog and the record operations of the model navigator: labels, fields that take
// no typing, the focus, typed values, add, edit and delete, what the user is told when they
// fail with the dialog kept open, a lost connection and the reconnect offered, an adapter's
// pending changes, and the cursor across a reset.
#include "ModelTestSupport.h"

#include "ui/RecordTableModel.h"

#include <QDataWidgetMapper>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <functional>
#include <optional>
#include <set>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// Фамилия (text), Возраст (a whole number), Рейтинг (a number), as a host fills a model with values.
std::unique_ptr<QStandardItemModel> typedModel()
{
    // Ages and ratings are stored as int and double under the edit role, not as text, so that a
    // typed text has a type to be converted to and a wrong conversion shows up in the checks.
    auto model = std::make_unique<QStandardItemModel>(0, 3);
    model->setHorizontalHeaderLabels({QStringLiteral("Фамилия"), QStringLiteral("Возраст"), QStringLiteral("Рейтинг")});
    const std::vector<std::tuple<QString, int, double>> people{
        {QStringLiteral("Иванов"), 30, 4.5}, {QStringLiteral("Петров"), 41, 3.0}, {QStringLiteral("Сидоров"), 25, 5.0}};
    for (const auto& [name, age, rating] : people) {
        auto* ageItem = new QStandardItem;
        ageItem->setData(age, Qt::EditRole);
        auto* ratingItem = new QStandardItem;
        ratingItem->setData(rating, Qt::EditRole);
        model->appendRow({new QStandardItem(name), ageItem, ratingItem});
    }
    return model;
}

// A model that refuses one value, as a model with rules of its own does.
class RefusingModel : public QStandardItemModel {
  public:
    using QStandardItemModel::QStandardItemModel;
    // The refused value is reported by returning false, without touching the cell. Values already
    // written to other columns stay in the model, so putting them back is left to the caller.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override
    {
        return value.toString() != u"плохо" && QStandardItemModel::setData(index, value, role);
    }
};

// An adapter whose operations fail as a test arranges, and that holds changes when asked.
class ScriptedAdapter : public ModelAdapter {
  public:
    using ModelAdapter::ModelAdapter;

    // An empty optional lets the operation through; a filled one makes it fail. A plan is not used
    // up by a failure: it holds until the test resets it.
    std::optional<ModelFailure> failInsert, failUpdate, failRemove, failLeave, failSubmit;
    // The answers to "holds changes" and "has pending changes" are set apart, so that a test can
    // also arrange the mixed case of pending changes in an adapter that does not hold them.
    bool holds = false;
    bool pending = false;
    // Rows reported as removed while the model still contains them, as with a deletion that has
    // not been stored.
    std::set<int> removed;
    int leaves = 0;
    int reverts = 0;

    RowState rowState(int row) const override { return removed.count(row) ? RowState::Removed : RowState::Stored; }
    bool holdsChanges() const override { return holds; }
    bool hasPendingChanges() const override { return pending; }
    int insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure) override
    {
        // The base class is reached only when no failure is planned, so a planned failure leaves
        // the model untouched. The result is the row of the new record, and -1 says that there is
        // none.
        return fail(failInsert, failure) ? -1 : ModelAdapter::insertRecord(row, values, failure);
    }
    bool updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure) override
    {
        return !fail(failUpdate, failure) && ModelAdapter::updateRecord(row, changes, failure);
    }
    bool removeRecord(int row, ModelFailure& failure) override
    {
        return !fail(failRemove, failure) && ModelAdapter::removeRecord(row, failure);
    }
    // Counts before it decides, so refused attempts are counted too. Without a plan it simply
    // agrees and does not ask the base class.
    bool leaveRow(int, ModelFailure& failure) override
    {
        ++leaves;
        return !fail(failLeave, failure);
    }
    bool submitAll(ModelFailure& failure) override
    {
        if (fail(failSubmit, failure)) {
            return false;
        }
        // Reached on success alone: after a failed submit the changes are still pending.
        pending = false;
        return true;
    }
    void revertAll() override
    {
        ++reverts;
        pending = false;
    }

  private:
    // Returns true when the operation has to fail, which is why the bool operations negate it.
    // Four members are copied one by one instead of assigning the whole object, so whatever the
    // caller has already put into the others, such as the operation or the row, is kept.
    static bool fail(const std::optional<ModelFailure>& planned, ModelFailure& failure)
    {
        if (!planned) {
            return false;
        }
        failure.kind = planned->kind;
        failure.field = planned->field;
        failure.nativeCode = planned->nativeCode;
        failure.detail = planned->detail;
        return true;
    }
};

// Leaves operation, row and message alone: an adapter knows what went wrong in its store, and the
// tests expect the navigator to supply the rest before it emits failed().
ModelFailure constraint(const QString& field, const QString& code, const QString& detail)
{
    ModelFailure failure;
    failure.kind = ModelFailure::Kind::Constraint;
    failure.field = field;
    failure.nativeCode = code;
    failure.detail = detail;
    return failure;
}

// An adapter whose records are named by their first cell, as a table's by its primary key.
class KeyedAdapter : public ModelAdapter {
  public:
    // The same object is kept twice: the base class gets it as its model, and the reference gives
    // access to rowOf(), which belongs to RowsModel. The rows must outlive the adapter.
    KeyedAdapter(RowsModel& rows) : ModelAdapter(&rows), rows_(rows) {}
    // The default -1 matches no row, so every record counts as stored until a test names one.
    int newRow = -1; // the row rowState() reports inserted
    QString newKey;  // the key the inserted record was stored under
    // An inserted record has no key yet and answers with an invalid QVariant, although its first
    // cell has a text. A caller that wants to find it after a reset has to use lastInsertedKey().
    QVariant keyOf(int row) const override { return row == newRow ? QVariant() : rows_.index(row, 0).data(); }
    int rowOf(const QVariant& key) override { return rows_.rowOf(key.toString()); }
    QVariant lastInsertedKey() const override { return newKey.isEmpty() ? QVariant() : QVariant(newKey); }
    RowState rowState(int row) const override { return row == newRow ? RowState::Inserted : RowState::Stored; }

  private:
    RowsModel& rows_;
};

// Column 0 holds the key and column 1 a text derived from it: "k1" gives "k1" and "k1 value". A
// widget bound to column 1 thus shows which record it stands on.
std::vector<QStringList> keyedRows(const QStringList& keys)
{
    std::vector<QStringList> rows;
    for (const QString& key : keys) {
        rows.push_back({key, key + QStringLiteral(" value")});
    }
    return rows;
}

// An adapter whose chosen operations fail with a lost connection until reconnect() brings it
// back, counting the tries each operation gets once connected.
class DisconnectedAdapter : public ModelAdapter {
  public:
    using ModelAdapter::ModelAdapter;

    QString failing;            // the operation that fails: move, add, edit, delete or submit
    bool reconnectWorks = true; // whether reconnect() brings the connection back
    bool connected = false;
    bool pending = true; // a change waits to be stored
    int reconnects = 0;
    int tries = 0; // of the failing operation, once connected

    bool holdsChanges() const override { return true; }
    bool hasPendingChanges() const override { return pending; }
    // The detail differs from the one reach() gives, so the text of a failed reconnect can be told
    // from that of the operation that first found the connection lost.
    bool reconnect(ModelFailure& failure) override
    {
        ++reconnects;
        connected = reconnectWorks;
        if (!connected) {
            failure.kind = ModelFailure::Kind::ConnectionLost;
            failure.detail = QStringLiteral("could not connect to server: Connection refused");
        }
        return connected;
    }
    // Leaving a row changes nothing in the model, so unlike add, edit and delete it does not go on
    // to the base class.
    bool leaveRow(int, ModelFailure& failure) override { return reach("move", failure); }
    int insertRecord(int row, const QList<QVariant>& values, ModelFailure& failure) override
    {
        return reach("add", failure) ? ModelAdapter::insertRecord(row, values, failure) : -1;
    }
    bool updateRecord(int row, const QMap<int, QVariant>& changes, ModelFailure& failure) override
    {
        return reach("edit", failure) && ModelAdapter::updateRecord(row, changes, failure);
    }
    bool removeRecord(int row, ModelFailure& failure) override
    {
        return reach("delete", failure) && ModelAdapter::removeRecord(row, failure);
    }
    bool submitAll(ModelFailure& failure) override
    {
        // Returning here keeps pending set, which is how the tests see that a submit over a lost
        // connection loses no change.
        if (!reach("submit", failure)) {
            return false;
        }
        pending = false;
        return true;
    }

  private:
    // Operations other than the chosen one pass uncounted, so an add is not stopped by the step of
    // leaving the current record. With failing set to "add", the first insert finds connected
    // false and fails with tries at 0; after a successful reconnect() the second raises tries to 1
    // and goes on to the model.
    bool reach(const char* operation, ModelFailure& failure)
    {
        if (failing != QLatin1String(operation)) {
            return true;
        }
        if (!connected) {
            failure.kind = ModelFailure::Kind::ConnectionLost;
            failure.detail = QStringLiteral("server closed the connection unexpectedly");
            return false;
        }
        ++tries;
        return true;
    }
};

} // namespace

// Each test works on a fresh navigator in a window of its own, made by init() and destroyed by
// cleanup(). A test gives the navigator a model or an adapter, queues answers in log_ for the
// questions it expects, and acts through buttons or direct calls. It then compares the model, the
// cursor, the logged messages and the failed() signal. Dialogs are worked through enter(), which
// types and presses ОК, or open(), which just reads what is shown.
class ModelEntryTest : public QObject {
    Q_OBJECT

  private:
    // Owns the navigator as its parent, so navigator_ must not be deleted on its own and is valid
    // from init() until cleanup().
    std::unique_ptr<QWidget> form_;
    ModelNavigator* navigator_ = nullptr;
    // Works both ways: it records the messages the navigator shows and supplies the answers queued
    // beforehand.
    MessageLog log_;

    QPushButton& button(const char* name) { return child<QPushButton>(*navigator_, name); }

    // Clicks `button`, types `texts` into the dialog's boxes (a null text leaves a box as it is),
    // presses ОК, and runs `after` on the dialog if it is still open. Returns whether it opened.
    bool enter(const char* name, const QStringList& texts, const std::function<void(QWidget&)>& after = {})
    {
        // The first function makes the dialog appear, and the second works on it while it is open.
        return driveModal([&] { QTest::mouseClick(&button(name), Qt::LeftButton); },
                          [&](QWidget& dialog) {
                              // The list may be shorter than the row of boxes. {"x"} fills the
                              // first box and leaves the others, and {} presses ОК on an untouched
                              // dialog.
                              for (int k = 0; k < texts.size(); ++k) {
                                  // Null and empty differ here: QString() skips the box, while ""
                                  // clears it.
                                  if (!texts[k].isNull()) {
                                      const QByteArray box = "txtField_" + QByteArray::number(k);
                                      child<QLineEdit>(dialog, box.constData()).setText(texts[k]);
                                  }
                              }
                              QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                              // An accepted dialog is no longer the active modal widget, so
                              // `after` doubles as the sign that the entry was refused. Tests set
                              // a flag in it to prove that the dialog stayed.
                              if (after && QApplication::activeModalWidget() == &dialog) {
                                  after(dialog);
                              }
                          });
    }

    // The texts of the dialog's boxes and whether each takes typing, and the box with the focus.
    struct Shown {
        QStringList labels;
        QStringList texts;
        QList<bool> enabled;
        QString focused;
        QString title;
    };
    Shown open(const char* name)
    {
        Shown shown;
        const bool opened = driveModal(
            [&] { QTest::mouseClick(&button(name), Qt::LeftButton); },
            [&](QWidget& dialog) {
                // Boxes are numbered from 0 without a gap, so the first number not found ends the
                // loop, and the helper works for models with any number of columns.
                for (int k = 0; dialog.findChild<QLineEdit*>(QStringLiteral("txtField_%1").arg(k)) != nullptr; ++k) {
                    const QByteArray index = QByteArray::number(k);
                    shown.labels << child<QLabel>(dialog, "lblField_" + index).text();
                    auto& box = child<QLineEdit>(dialog, "txtField_" + index);
                    shown.texts << box.text();
                    shown.enabled << box.isEnabled();
                }
                // The dialog is asked for its own focus widget, not the application, so the answer
                // does not depend on which window is active.
                shown.focused = dialog.focusWidget() != nullptr ? dialog.focusWidget()->objectName() : QString();
                shown.title = dialog.windowTitle();
            });
        // A refused opening leaves the lists empty; this title makes it visible in a plain
        // comparison.
        if (!opened) {
            shown.title = QStringLiteral("(not opened)");
        }
        return shown;
    }

  private Q_SLOTS:
    void init()
    {
        // The shared table lives outside this object, so a fresh form does not clear it. It is
        // emptied both before and after a test, to keep records from passing between tests.
        sharedTable() = RecordTable{};
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        navigator_ = new ModelNavigator(form_.get());
        // Attached before a test sets a model, so that messages caused by the setting itself are
        // logged as well.
        log_.attach(*navigator_);
        form_->show();
        // Keyboard focus belongs to the active window, and the tests check the focus and send
        // keys.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup()
    {
        // The models and adapters are locals of the test functions, so they are already destroyed
        // at this point: the navigator has to outlive what it was given.
        form_.reset();
        sharedTable() = RecordTable{};
    }

    void shouldLabelTheFieldsByTheHeadersAndShowTheRecord()
    {
        const auto model = typedModel();
        navigator_->setModel(model.get());
        navigator_->toNext();
        const Shown shown = open("cmdEdit");
        QCOMPARE(shown.title, QStringLiteral("Редактировать запись"));
        QCOMPARE(shown.labels, (QStringList{"Фамилия", "Возраст", "Рейтинг"}));
        // These are the texts of record 2. The rating was stored as 3.0 and is shown as "3",
        // without a fraction.
        QCOMPARE(shown.texts, (QStringList{"Петров", "41", "3"}));
        QCOMPARE(shown.focused, QStringLiteral("txtField_0"));
        const Shown adding = open("cmdAdd");
        QCOMPARE(adding.title, QStringLiteral("Добавить запись"));
        // The cursor still stands on Петров, and none of his values may be offered for the new
        // record.
        QCOMPARE(adding.texts, (QStringList{"", "", ""}));
    }

    void shouldShowColumnsThatTakeNoTypingDisabled_data()
    {
        QTest::addColumn<QList<int>>("readOnly");
        QTest::addColumn<QString>("focused");
        // The expected focus is the first box that takes typing: with columns 0 and 1 read-only
        // that is box 2, and with the last one read-only it is still box 0.
        QTest::newRow("none") << QList<int>{} << "txtField_0";
        QTest::newRow("a key first") << QList<int>{0} << "txtField_1";
        QTest::newRow("the first two") << QList<int>{0, 1} << "txtField_2";
        QTest::newRow("the last") << QList<int>{2} << "txtField_0";
    }

    void shouldShowColumnsThatTakeNoTypingDisabled()
    {
        QFETCH(QList<int>, readOnly);
        QFETCH(QString, focused);
        const auto model = standardModel(3);
        for (int row = 0; row < 3; ++row) {
            // Whether a cell can be edited is a property of its item, so the whole column is
            // marked row by row.
            for (int column : readOnly) {
                model->item(row, column)->setEditable(false);
            }
        }
        navigator_->setModel(model.get());
        navigator_->setCurrentRow(1);
        // For an add there is no row yet whose flags could be asked, but the boxes must be enabled
        // and focused just as for an existing record.
        for (const char* name : {"cmdEdit", "cmdAdd"}) {
            const Shown shown = open(name);
            QCOMPARE(shown.focused, focused);
            for (int column = 0; column < 3; ++column) {
                QCOMPARE(shown.enabled[column], !readOnly.contains(column));
                // The string_view makes this a comparison of the characters; two const char* would
                // be compared by address.
                if (name == std::string_view("cmdEdit")) {
                    QCOMPARE(shown.texts[column], QStringLiteral("1.%1").arg(column)); // disabled or not
                }
            }
        }
    }

    void shouldRefuseARecordOfAModelThatTakesNoTyping_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        // The number is that of the record concerned, counted from 1. With two records and the
        // cursor on the second, a refused add speaks of record 3, which would have been the new
        // one, and edit and delete speak of record 2.
        QTest::newRow("add") << "cmdAdd"
                             << "Запись № 3 не добавлена!\nМодель только для чтения.";
        QTest::newRow("edit") << "cmdEdit"
                              << "Запись № 2 не изменена!\nМодель только для чтения.";
        QTest::newRow("delete") << "cmdDelete"
                                << "Запись № 2 не удалена!\nМодель только для чтения.";
    }

    void shouldRefuseARecordOfAModelThatTakesNoTyping()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        LazyModel model(2, 2); // nothing in it is editable
        navigator_->setModel(&model);
        navigator_->toNext();
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        // open() serves for cmdDelete too: it clicks the button and reports that no dialog came.
        const Shown shown = open(button.toLatin1().constData());
        QCOMPARE(shown.title, QStringLiteral("(not opened)"));
        // A single message also means that a delete is refused straight away, without first asking
        // whether to delete.
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text, message);
        QCOMPARE(log_.messages[0].title, QStringLiteral("Ошибка!"));
        QCOMPARE(log_.messages[0].style, 48);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].value<ModelFailure>().kind, ModelFailure::Kind::ReadOnly);
        QCOMPARE(model.rowCount(), 2);
    }

    void shouldAddAfterTheLastWithValuesOfTheColumnsTypes()
    {
        const auto model = typedModel();
        const auto checked = tester(*model);
        navigator_->setModel(model.get());
        QSignalSpy moved(navigator_, &ModelNavigator::currentRowChanged);
        // Russian writes the decimal separator as a comma, as in the "4,25" typed below, which has
        // to arrive as 4.25.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const bool entered = enter("cmdAdd", {"Орлов", "52", "4,25"});
        // Set back before the first check: a failed QVERIFY or QCOMPARE returns from the function
        // at once, and the Russian default would then stay for the tests that follow.
        QLocale::setDefault(QLocale::c());
        QVERIFY(entered);
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(moved.last().at(0).toInt(), 3);
        // Rows count from 0 and labels from 1, so the new row 3 is record 4.
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 4 из 4"));
        const QVariant age = model->index(3, 1).data(Qt::EditRole);
        // The type is checked apart from the value, because a text "52" left in the cell would
        // pass toInt() just as well.
        QCOMPARE(age.metaType(), QMetaType::fromType<int>());
        QCOMPARE(age.toInt(), 52);
        QCOMPARE(model->index(3, 2).data(Qt::EditRole).metaType(), QMetaType::fromType<double>());
        QCOMPARE(model->index(3, 2).data(Qt::EditRole).toDouble(), 4.25); // a comma or a full stop
        QCOMPARE(model->index(3, 0).data().toString(), QStringLiteral("Орлов"));
        QVERIFY(log_.messages.empty());
    }

    void shouldKeepTheDialogOpenWithWhatWasTypedWhenATextIsNoValueOfItsColumn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("add: a word for a whole number")
            << "cmdAdd" << QStringList{"Орлов", "abc", "1"}
            << "Запись № 4 не добавлена!\nВ поле «Возраст» нужно целое число, а набрано «abc».";
        // "2.5" is a number, but the column holds whole numbers. It must be refused with a
        // message, not cut down to 2.
        QTest::newRow("add: a fraction for a whole number")
            << "cmdAdd" << QStringList{"Орлов", "2.5", "1"}
            << "Запись № 4 не добавлена!\nВ поле «Возраст» нужно целое число, а набрано «2.5».";
        // The null texts leave the first two boxes with the record's values, so the third is the
        // sole reason for the refusal. The cursor has not moved, hence record 1, while a refused
        // add names record 4 of a model with three.
        QTest::newRow("edit: a word for a number")
            << "cmdEdit" << QStringList{QString(), QString(), "много"}
            << "Запись № 1 не изменена!\nВ поле «Рейтинг» нужно число, а набрано «много».";
    }

    void shouldKeepTheDialogOpenWithWhatWasTypedWhenATextIsNoValueOfItsColumn()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        const auto model = typedModel();
        const auto checked = tester(*model);
        navigator_->setModel(model.get());
        // Taken before the dialog opens. For an add the comparison also shows that no blank row
        // was left behind.
        const QStringList before = contents(*model);
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        QStringList kept;
        bool stayed = false;
        QVERIFY(enter(button.toLatin1().constData(), typed, [&](QWidget& dialog) {
            // Runs just when the dialog is still open after ОК; without the flag a dialog that
            // closed would leave `kept` empty and unexplained.
            stayed = true;
            for (int k = 0; k < 3; ++k) {
                kept << child<QLineEdit>(dialog, ("txtField_" + QByteArray::number(k)).constData()).text();
            }
        }));
        QVERIFY(stayed);
        for (int k = 0; k < 3; ++k) {
            // Null entries were not typed, so there is no text to compare; those boxes show what
            // the model holds.
            if (!typed[k].isNull()) {
                QCOMPARE(kept[k], typed[k]);
            }
        }
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text, message);
        QCOMPARE(contents(*model), before);
        QCOMPARE(failed.size(), 1);
        const auto failure = failed[0][0].value<ModelFailure>();
        // The signal carries the same finished text as the message box, so a host that listens to
        // failed() can show it unchanged.
        QCOMPARE(failure.message, message);
        QCOMPARE(failure.operation, button == u"cmdAdd" ? ModelFailure::Operation::Add : ModelFailure::Operation::Edit);
        QCOMPARE(navigator_->currentRow(), 0);
    }

    void shouldAddOnceTheTypedTextIsMended()
    {
        const auto model = typedModel();
        navigator_->setModel(model.get());
        // The first ОК is refused because of "abc". The callback then mends that one box and
        // presses ОК again in the same dialog, with the other two texts left as they were first
        // typed.
        QVERIFY(enter("cmdAdd", {"Орлов", "abc", "1"}, [](QWidget& dialog) {
            child<QLineEdit>(dialog, "txtField_1").setText(QStringLiteral("60"));
            QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
        }));
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(3, 1).data().toInt(), 60);
        QCOMPARE(navigator_->currentRow(), 3);
    }

    void shouldAddNothingWhenCancelled()
    {
        const auto model = typedModel();
        navigator_->setModel(model.get());
        // enter() would press ОК, so the dialog is driven directly here. A text is typed first, to
        // show that cancelling discards it.
        const bool opened =
            driveModal([&] { navigator_->addRecord(); },
                       [](QWidget& dialog) {
                           child<QLineEdit>(dialog, "txtField_0").setText(QStringLiteral("x"));
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_1"), Qt::LeftButton);
                       });
        QVERIFY(opened);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(navigator_->currentRow(), 0);
    }

    void shouldWriteOnlyTheFieldsThatChanged()
    {
        const auto model = typedModel();
        const auto checked = tester(*model);
        navigator_->setModel(model.get());
        navigator_->setCurrentRow(2);
        QStringList changed;
        // Notes the first cell of each reported change, as "row,column".
        connect(model.get(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from) {
            changed << QStringLiteral("%1,%2").arg(from.row()).arg(from.column());
        });
        QVERIFY(enter("cmdEdit", {QString(), "26", QString()}));
        // A single entry for row 2, column 1: the name and the rating, left as they were, cause no
        // change. Writing them back would matter to a store that checks or logs each column.
        QCOMPARE(changed, QStringList{"2,1"});
        QCOMPARE(model->index(2, 1).data(Qt::EditRole).metaType(), QMetaType::fromType<int>());
        QCOMPARE(model->index(2, 1).data().toInt(), 26);
        changed.clear();
        // ОК on an untouched dialog closes it and must not be reported as a change by the model.
        QVERIFY(enter("cmdEdit", {}));
        QVERIFY(changed.isEmpty());
        QCOMPARE(navigator_->currentRow(), 2);
    }

    void shouldAskBeforeDeleting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("label");
        QTest::newRow("Нет") << int(MessageResult::No) << QStringList{"0.0", "1.0", "2.0"} << "Запись № 2 из 3";
        // After the deletion the following record moves up into row 1. The cursor keeps its number
        // and stands on "2.0", so the label still says 2, now out of 2.
        QTest::newRow("Да") << int(MessageResult::Yes) << QStringList{"0.0", "2.0"} << "Запись № 2 из 2";
    }

    void shouldAskBeforeDeleting()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        QFETCH(QString, label);
        const auto model = standardModel(3);
        const auto checked = tester(*model);
        navigator_->setModel(model.get());
        navigator_->setCurrentRow(1);
        // Queued before the click, because the question is asked and answered while the click is
        // being handled.
        log_.answers.push_back(static_cast<MessageResult>(answer));
        QTest::mouseClick(&button("cmdDelete"), Qt::LeftButton);
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text, QStringLiteral("Вы хотите удалить текущую запись?"));
        QCOMPARE(log_.messages[0].title, QStringLiteral("Удаление"));
        QCOMPARE(log_.messages[0].style, int(MessageStyle::QuestionYesNoDefaultNo));
        QStringList names;
        for (int r = 0; r < model->rowCount(); ++r) {
            names << model->index(r, 0).data().toString();
        }
        QCOMPARE(names, left);
        QCOMPARE(navigator_->currentRow(), 1);
        QCOMPARE(labelOf(*navigator_), label);
    }

    void shouldDeleteTheLastRecordOfAModel()
    {
        const auto model = standardModel(1);
        navigator_->setModel(model.get());
        log_.answers.push_back(MessageResult::Yes);
        navigator_->deleteRecord();
        QCOMPARE(model->rowCount(), 0);
        // Without records there is no current row, and -1 stands for that.
        QCOMPARE(navigator_->currentRow(), -1);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Нет записей"));
        // An add has to work without a current record as well; the first one lands in row 0 and
        // becomes current.
        QVERIFY(enter("cmdAdd", {"a", "b", "c"}));
        QCOMPARE(navigator_->currentRow(), 0);
    }

    // A model's own refusal: the user is told which field, the values written before it are put
    // back, and the dialog keeps what was typed.
    void shouldKeepTheModelAsItWasWhenItRefusesAValue_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("add") << "cmdAdd"
                             << "Запись № 3 не добавлена!\nМодель не приняла значение поля «Телефон».";
        QTest::newRow("edit") << "cmdEdit"
                              << "Запись № 2 не изменена!\nМодель не приняла значение поля «Телефон».";
    }

    void shouldKeepTheModelAsItWasWhenItRefusesAValue()
    {
        QFETCH(QString, button);
        QFETCH(QString, message);
        // A model set without an adapter, so the refusal comes from setData() itself and brings no
        // text of its own. The message can name just the field, taken from the header.
        RefusingModel model(0, 3);
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Фамилия"), QStringLiteral("Телефон"), QStringLiteral("Город")});
        model.appendRow({new QStandardItem("a"), new QStandardItem("1"), new QStandardItem("x")});
        model.appendRow({new QStandardItem("b"), new QStandardItem("2"), new QStandardItem("y")});
        const auto checked = tester(model);
        navigator_->setModel(&model);
        navigator_->toNext();
        const QStringList before = contents(model);
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        QString kept;
        // The refused text is in the middle column, with an acceptable one on either side. "новое"
        // may therefore already be in the model when "плохо" is turned down, and must be undone.
        QVERIFY(enter(button.toLatin1().constData(), {"новое", "плохо", "z"},
                      [&](QWidget& dialog) { kept = child<QLineEdit>(dialog, "txtField_1").text(); }));
        QCOMPARE(kept, QStringLiteral("плохо"));
        QCOMPARE(log_.messages.size(), std::size_t{1});
        QCOMPARE(log_.messages[0].text, message);
        // Covers both cases: an add must take its new row away again, and an edit must restore the
        // old name.
        QCOMPARE(contents(model), before);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].value<ModelFailure>().field, QStringLiteral("Телефон"));
        // The row in the failure counts from 0: 2 for the record that would have been added after
        // two others, 1 for the edited one. The messages above say 3 and 2 for the same records.
        QCOMPARE(failed[0][0].value<ModelFailure>().row, button == u"cmdAdd" ? 2 : 1);
        QCOMPARE(navigator_->currentRow(), 1);
    }

    // An adapter's refusals, with what its driver says: the message names the record, the
    // constraint, and gives the driver's text on a line of its own.
    void shouldTellWhatTheAdapterReports_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("reported");
        QTest::newRow("add") << "add"
                             << "Запись № 4 не добавлена!\nНарушено ограничение: contacts.phone.\nUNIQUE constraint "
                                "failed: contacts.phone"
                             << int(ModelFailure::Operation::Add);
        QTest::newRow("edit") << "edit"
                              << "Запись № 2 не изменена!\nНарушено ограничение: contacts.name.\nNOT NULL constraint "
                                 "failed: contacts.name"
                              << int(ModelFailure::Operation::Edit);
        QTest::newRow("delete") << "delete"
                                << "Запись № 2 не удалена!\nНарушено ограничение: FOREIGN KEY.\nFOREIGN KEY "
                                   "constraint failed"
                                << int(ModelFailure::Operation::Delete);
        QTest::newRow("move") << "move"
                              << "Запись № 2 не сохранена, переход не выполнен!\nНарушено ограничение: "
                                 "contacts.phone.\nUNIQUE constraint failed: contacts.phone"
                              << int(ModelFailure::Operation::Move);
        QTest::newRow("submit") << "submit"
                                << "Изменения не сохранены!\nСоединение с базой данных потеряно.\nserver closed the "
                                   "connection unexpectedly"
                                << int(ModelFailure::Operation::Submit);
    }

    void shouldTellWhatTheAdapterReports()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        QFETCH(int, reported);
        const auto model = standardModel(3);
        const auto checked = tester(*model);
        ScriptedAdapter adapter(model.get());
        // The failures are planned together, as each data row carries out a single operation and
        // meets the one that belongs to it.
        adapter.failInsert = constraint("contacts.phone", "2067", "UNIQUE constraint failed: contacts.phone");
        adapter.failUpdate = constraint("contacts.name", "1299", "NOT NULL constraint failed: contacts.name");
        adapter.failRemove = constraint("FOREIGN KEY", "787", "FOREIGN KEY constraint failed");
        // Has no field and no native code, since a lost connection concerns no constraint. The
        // check of nativeCode at the end leaves submit out for that reason.
        adapter.failSubmit = ModelFailure{};
        adapter.failSubmit->kind = ModelFailure::Kind::ConnectionLost;
        adapter.failSubmit->detail = QStringLiteral("server closed the connection unexpectedly");
        navigator_->setAdapter(&adapter);
        navigator_->toNext();
        // Planned after toNext(), which has to leave row 0 itself and would otherwise be refused,
        // with the cursor still on the first record.
        adapter.failLeave = adapter.failInsert; // from here on the record cannot be left
        adapter.failLeave->detail = QStringLiteral("UNIQUE constraint failed: contacts.phone");
        const QStringList before = contents(*model);
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        bool stayed = false;
        const auto keep = [&](QWidget&) { stayed = true; };
        if (operation == u"add") {
            // An add leaves the current record first. With this plan in place it would stop there,
            // and insertRecord() would not be reached.
            adapter.failLeave.reset();
            QVERIFY(enter("cmdAdd", {"x", "y", "z"}, keep));
            QVERIFY(stayed);
        } else if (operation == u"edit") {
            // "" is typed where QString() would not be: the first cell changes from "1.0" to an
            // empty text, so there is a change for updateRecord() to refuse. With nothing changed
            // there would be nothing to store.
            QVERIFY(enter("cmdEdit", {""}, keep));
            QVERIFY(stayed);
        } else if (operation == u"delete") {
            log_.answers.push_back(MessageResult::Yes);
            navigator_->deleteRecord();
        } else if (operation == u"move") {
            QTest::mouseClick(&button("cmdMove_2"), Qt::LeftButton);
        } else {
            QVERIFY(!navigator_->submit());
        }
        QVERIFY(!log_.messages.empty());
        // The last message is taken, not the first, because a delete is preceded by its question.
        QCOMPARE(log_.messages.back().text, message);
        QCOMPARE(log_.messages.back().title, QStringLiteral("Ошибка!"));
        QCOMPARE(log_.messages.back().style, 48);
        QCOMPARE(contents(*model), before);
        QCOMPARE(navigator_->currentRow(), 1);
        QCOMPARE(failed.size(), 1);
        const auto failure = failed[0][0].value<ModelFailure>();
        QCOMPARE(int(failure.operation), reported);
        QCOMPARE(failure.message, message);
        // A submit concerns the pending changes as a whole, not one record, so no row is expected
        // of it.
        if (operation != u"submit") {
            QCOMPARE(failure.row, operation == u"add" ? 3 : 1);
            QVERIFY(!failure.nativeCode.isEmpty());
        }
    }

    // A lost connection is offered a reconnect; on Да the operation is tried once more and
    // done, on Нет (or when the connection stays lost) it is told undone with nothing lost: the
    // model as it was, the change still pending, the dialog open with what was typed.
    void shouldOfferToReconnectWhenTheConnectionIsLost_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("reconnectWorks");
        // Five operations with two answers give ten cases, and the two below add a reconnect that
        // is agreed to and fails: one with a dialog to keep open and one without.
        for (const char* operation : {"move", "add", "edit", "delete", "submit"}) {
            QTest::addRow("%s, Да", operation) << operation << true << true;
            QTest::addRow("%s, Нет", operation) << operation << false << true;
        }
        QTest::addRow("add, Да, still lost") << "add" << true << false;
        QTest::addRow("submit, Да, still lost") << "submit" << true << false;
    }

    void shouldOfferToReconnectWhenTheConnectionIsLost()
    {
        QFETCH(QString, operation);
        QFETCH(bool, yes);
        QFETCH(bool, reconnectWorks);
        const auto model = standardModel(3);
        const auto checked = tester(*model);
        DisconnectedAdapter adapter(model.get());
        adapter.reconnectWorks = reconnectWorks;
        navigator_->setAdapter(&adapter);
        navigator_->toNext();
        // Set after toNext(), since with "move" chosen that first step to record 2 would already
        // find the connection lost.
        adapter.failing = operation;
        const QStringList before = contents(*model);
        QSignalSpy failed(navigator_, &ModelNavigator::failed);
        if (operation == u"delete") {
            log_.answers.push_back(MessageResult::Yes); // to "Вы хотите удалить текущую запись?"
        }
        // Answers are given in the order they were queued. A delete asks twice, first whether to
        // delete and then whether to reconnect, so its own Yes has to go in ahead.
        log_.answers.push_back(yes ? MessageResult::Yes : MessageResult::No);
        const bool entry = operation == u"add" || operation == u"edit";
        const QStringList typed{"новая", "+7 900", "Тверь"};
        QStringList left; // the dialog's texts when it stayed open
        if (entry) {
            QVERIFY(enter(operation == u"add" ? "cmdAdd" : "cmdEdit", typed, [&](QWidget& dialog) {
                for (int k = 0; k < typed.size(); ++k) {
                    left << child<QLineEdit>(dialog, "txtField_" + QByteArray::number(k)).text();
                }
            }));
        } else if (operation == u"move") {
            QTest::mouseClick(&button("cmdMove_2"), Qt::LeftButton);
        } else if (operation == u"delete") {
            navigator_->deleteRecord();
        } else {
            // The result tells whether the changes were stored in the end: true after a successful
            // retry, false when the user declines or the connection stays lost.
            QCOMPARE(navigator_->submit(), yes && reconnectWorks);
        }

        // Index of the reconnect question in the log. For a delete the confirmation is message 0,
        // so the question is message 1; otherwise it is message 0. The size is checked next,
        // before the log is indexed.
        const qsizetype asked = operation == u"delete" ? 1 : 0;
        QVERIFY(log_.messages.size() > std::size_t(asked));
        const auto& question = log_.messages[std::size_t(asked)];
        QCOMPARE(question.text, QStringLiteral("Соединение с базой данных потеряно.\nПереподключиться?\n"
                                               "server closed the connection unexpectedly"));
        QCOMPARE(question.style, int(MessageStyle::QuestionYesNoDefaultNo));
        QCOMPARE(question.title, QStringLiteral("Ошибка!"));
        QCOMPARE(adapter.reconnects, yes ? 1 : 0);
        if (yes && reconnectWorks) {
            // The attempt that found the connection lost is not counted, so 1 means a single
            // retry.
            QCOMPARE(adapter.tries, 1);
            QCOMPARE(log_.messages.size(), std::size_t(asked + 1)); // nothing else told
            QCOMPARE(failed.size(), 0);
            QVERIFY(left.isEmpty()); // the dialog closed
            QStringList after = before;
            if (operation == u"add") {
                after << typed.join(u'|');
            } else if (operation == u"edit") {
                after[1] = typed.join(u'|');
            } else if (operation == u"delete") {
                after.removeAt(1);
            }
            QCOMPARE(contents(*model), after);
            // A move goes from row 1 to row 2, and an add stands on the new row 3. Edit and submit
            // stay on row 1, and so does a delete, where the next record has moved up.
            QCOMPARE(navigator_->currentRow(), operation == u"move" ? 2 : operation == u"add" ? 3 : 1);
            // The adapter clears the flag in submitAll() alone, so after the other operations the
            // change is still waiting.
            QCOMPARE(adapter.pending, operation != u"submit");
            return;
        }
        // Neither a refused nor a failed reconnect may be followed by another attempt at the
        // operation.
        QCOMPARE(adapter.tries, 0);
        // Two messages beyond the delete question: the offer to reconnect, and the report that the
        // operation was not done.
        QCOMPARE(log_.messages.size(), std::size_t(asked + 2));
        const auto& told = log_.messages.back();
        QCOMPARE(told.style, int(MessageStyle::Exclamation));
        // The report depends on the answer: after Да it says that the connection could not be
        // restored, after Нет that it is lost.
        QVERIFY2(told.text.contains(yes ? QStringLiteral("Соединение с базой данных не восстановлено.")
                                        : QStringLiteral("Соединение с базой данных потеряно.")),
                 qPrintable(told.text));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].value<ModelFailure>().kind, ModelFailure::Kind::ConnectionLost);
        QCOMPARE(contents(*model), before);
        QCOMPARE(navigator_->currentRow(), 1);
        QVERIFY(adapter.pending);
        // `left` was filled while the dialog was still open, so equality shows both that it stayed
        // and that nothing typed was lost.
        if (entry) {
            QCOMPARE(left, typed);
        }
    }

    // Connected again, a retry that fails is told as it is and not offered a second reconnect.
    void shouldTryOnlyOnceAfterReconnecting()
    {
        const auto model = standardModel(3);
        // reconnect() succeeds, yet every store finds the connection gone again.
        class Flaky : public DisconnectedAdapter {
          public:
            using DisconnectedAdapter::DisconnectedAdapter;
            int submits = 0;
            // Ignores connected, which reconnect() does set, and fails on each call. This gives a
            // reconnect that reports success followed by a store that finds the connection lost
            // again.
            bool submitAll(ModelFailure& failure) override
            {
                ++submits;
                failure.kind = ModelFailure::Kind::ConnectionLost;
                failure.detail = QStringLiteral("server closed the connection unexpectedly");
                return false;
            }
        } flaky(model.get());
        // One answer more than should be needed. A second offer to reconnect would be accepted,
        // and would show as reconnects being 2.
        log_.answers = {MessageResult::Yes, MessageResult::Yes};
        navigator_->setAdapter(&flaky);
        QVERIFY(!navigator_->submit());
        QCOMPARE(flaky.reconnects, 1);
        // The first attempt and the one retry. The second failure is then reported with an
        // exclamation, not asked about.
        QCOMPARE(flaky.submits, 2);
        QCOMPARE(log_.messages.size(), std::size_t{2});
        QCOMPARE(log_.messages[1].style, int(MessageStyle::Exclamation));
        QCOMPARE(log_.messages[1].text, QStringLiteral("Изменения не сохранены!\nСоединение с базой данных "
                                                       "потеряно.\nserver closed the connection unexpectedly"));
        QVERIFY(flaky.pending);
    }

    // An adapter of a model without a connection has nothing to reconnect.
    void shouldNotReconnectByDefault()
    {
        const auto model = standardModel(1);
        // The base class itself, with no override, to pin down what an adapter inherits when it
        // does not implement reconnect().
        ModelAdapter adapter(model.get());
        ModelFailure failure;
        QVERIFY(!adapter.reconnect(failure));
        QCOMPARE(failure.kind, ModelFailure::Kind::ConnectionLost);
    }

    void shouldAskTheAdapterToLeaveTheRecordBeforeEveryMove()
    {
        const auto model = standardModel(30);
        ScriptedAdapter adapter(model.get());
        navigator_->setAdapter(&adapter);
        navigator_->toNext();
        navigator_->toLast();
        navigator_->setCurrentRow(3);
        QTest::keyClick(&button("cmdMove_0"), Qt::Key_PageDown);
        // Four moves, each asking once: 0 to 1, to the last row 29, to row 3, and by Page Down ten
        // rows further to 13.
        QCOMPARE(adapter.leaves, 4);
        navigator_->setCurrentRow(13); // where it stands: no move, nothing to leave
        QCOMPARE(adapter.leaves, 4);
        // A failure with neither field nor detail, for which the message has to fall back on
        // saying that the model gave no reason.
        adapter.failLeave = ModelFailure{};
        // From row 13 of 30 each of the four buttons would lead to another row, so each must ask
        // and be refused. Ctrl+End makes the fifth message.
        for (const char* name : {"cmdMove_0", "cmdMove_1", "cmdMove_2", "cmdMove_3"}) {
            QTest::mouseClick(&button(name), Qt::LeftButton);
        }
        QTest::keyClick(&button("cmdMove_0"), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(navigator_->currentRow(), 13);
        QCOMPARE(log_.messages.size(), std::size_t{5});
        QCOMPARE(log_.messages[0].text,
                 QStringLiteral("Запись № 14 не сохранена, переход не выполнен!\nМодель отказала, не назвав причины."));
        // An add leaves the record too: refused, the dialog does not open.
        QVERIFY(!enter("cmdAdd", {"x"}));
        QCOMPARE(model->rowCount(), 30);
    }

    void shouldMarkPendingChangesAndRecordsDeletedButNotStored()
    {
        const auto model = standardModel(3);
        ScriptedAdapter adapter(model.get());
        adapter.holds = true;
        navigator_->setAdapter(&adapter);
        QSignalSpy dirty(navigator_, &ModelNavigator::dirtyChanged);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 3"));
        QVERIFY(!navigator_->isDirty());
        // Setting the flag announces nothing. The change made in the model next is the occasion on
        // which the navigator's dirty state is expected to follow.
        adapter.pending = true;
        model->setData(model->index(0, 1), QStringLiteral("changed")); // as an edit in a view
        QVERIFY(navigator_->isDirty());
        QCOMPARE(dirty.size(), 1);
        QCOMPARE(dirty[0][0].toBool(), true);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 3 *"));
        // The record is still in the model, so the count stays 3. Both marks then appear together:
        // one for this record, one for the adapter as a whole.
        adapter.removed = {1};
        navigator_->toNext();
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 2 из 3 (удалена) *"));
        // ScriptedAdapter drops its pending flag on success, which brings the second dirtyChanged,
        // this time with false.
        QVERIFY(navigator_->submit());
        QCOMPARE(dirty.size(), 2);
        QCOMPARE(dirty[1][0].toBool(), false);
        // submitAll() does not touch this set, so the test empties it as a stored deletion would.
        adapter.removed.clear();
        navigator_->toPrevious();
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 3"));
        navigator_->revert();
        // Nothing is pending any more after the submit, and the request is passed on to the
        // adapter all the same.
        QCOMPARE(adapter.reverts, 1);
    }

    void shouldNotMarkChangesThatReachTheModelAtOnce()
    {
        const auto model = standardModel(2);
        ScriptedAdapter adapter(model.get());
        adapter.pending = true; // pending, but not held: nothing waits for a save
        navigator_->setAdapter(&adapter);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 2"));
    }

    // After a reset (a save that reads the table again) the cursor goes back to its record.
    void shouldReturnToTheRecordAfterAReset_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("standsOnNew");
        QTest::addColumn<int>("row");
        const QStringList before{"k0", "k1", "k2", "k3", "k4"};
        // The cursor stands on row 3, "k3", before the reset. In the reversed list that key is in
        // row 1, so the cursor follows the record and not the number.
        QTest::newRow("by its key") << true << QStringList{"k4", "k3", "k2", "k1", "k0"} << false << 1;
        // "k3" is not among the three rows left, and row 3 does not exist either, so the cursor
        // takes the last row, 2.
        QTest::newRow("its key gone") << true << QStringList{"k0", "k1", "k2"} << false << 2;
        QTest::newRow("a new record by the key it was stored under")
            << true << QStringList{"k0", "k9", "k1", "k2", "k3", "k4"} << true << 1;
        QTest::newRow("no key: the same row") << false << QStringList{"a", "b", "c", "d", "e", "f"} << false << 3;
        // Without keys the old row number is kept as far as the rows allow: row 3 of six stays 3,
        // and of two becomes 1.
        QTest::newRow("no key: the last row left") << false << QStringList{"a", "b"} << false << 1;
        QTest::newRow("no rows left") << false << QStringList{} << false << -1;
    }

    void shouldReturnToTheRecordAfterAReset()
    {
        QFETCH(bool, keyed);
        QFETCH(QStringList, after);
        QFETCH(bool, standsOnNew);
        QFETCH(int, row);
        RowsModel model(keyedRows({"k0", "k1", "k2", "k3", "k4"}));
        const auto checked = tester(model);
        KeyedAdapter adapter(model);
        if (keyed) {
            // The adapter supplies the keys. Set as a bare model, the same rows leave the
            // navigator nothing but the row number to go by.
            navigator_->setAdapter(&adapter);
        } else {
            navigator_->setModel(&model);
        }
        navigator_->setCurrentRow(3);
        if (standsOnNew) {
            // Row 3 now counts as inserted and has no key of its own. The store is said to have
            // given it "k9", which the new list holds in row 1, so it can be found through
            // lastInsertedKey() alone.
            adapter.newRow = 3;
            adapter.newKey = QStringLiteral("k9");
        }
        // Stands for a host's card bound to the current record. It follows currentRowChanged,
        // which is why the signal is needed after a reset even if the row number has not changed.
        QDataWidgetMapper mapper;
        QLineEdit card;
        mapper.setModel(&model);
        mapper.addMapping(&card, 1);
        connect(navigator_, &ModelNavigator::currentRowChanged, &mapper, &QDataWidgetMapper::setCurrentIndex);
        // The signal reports later moves, so the starting row has to be given by hand.
        mapper.setCurrentIndex(navigator_->currentRow());
        // Created after the cursor was placed, so what it counts comes from the reset.
        QSignalSpy moved(navigator_, &ModelNavigator::currentRowChanged);
        model.replace(keyedRows(after));
        QCOMPARE(navigator_->currentRow(), row);
        QCOMPARE(moved.size(), 1); // told even when the number is the same
        QCOMPARE(mapper.currentIndex(), row);
        if (row >= 0) {
            // Compares the text and not just the index: a card that kept the old record's value on
            // the right row would fail here.
            QCOMPARE(card.text(), after[row] + QStringLiteral(" value"));
        }
    }

    void shouldStandOnARecordAddedThroughASortingProxy()
    {
        const auto model = standardModel(3);
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(model.get());
        sorted.sort(0);
        const auto checked = tester(sorted);
        navigator_->setModel(&sorted);
        navigator_->toLast();
        // The first column sorts as 0.0, 0.5, 1.0, 2.0, so the record lands in row 1 of the proxy,
        // not after the last as in the source model. The navigator has to follow it there.
        QVERIFY(enter("cmdAdd", {"0.5", "new", "x"}));
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(sorted.index(navigator_->currentRow(), 1).data().toString(), QStringLiteral("new"));
        QCOMPARE(navigator_->currentRow(), 1);
        // The change of the sorted column moves the record from row 1 to row 3 during the edit,
        // and the cursor has to go with it.
        QVERIFY(enter("cmdEdit", {"9", QString(), QString()})); // sorts to the end
        QCOMPARE(navigator_->currentRow(), 3);
        QCOMPARE(sorted.index(3, 1).data().toString(), QStringLiteral("new"));
    }

    // The thread's table as a model: records added at its end, edited and deleted through the
    // dialog, and the table's own rule that it keeps at least one record.
    // A filter leaves the new blank row out: the record is written all the same, and the
    // navigator stands on it where the filter shows it.
    void shouldAddARecordThroughAFilteringProxy_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown once written") << "новый" << true;
        QTest::newRow("left out by the filter") << "x" << false;
    }

    void shouldAddARecordThroughAFilteringProxy()
    {
        QFETCH(QString, surname);
        QFETCH(bool, shown);
        const auto model = standardModel(3);
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(model.get());
        filtered.setFilterKeyColumn(0);
        // Accepts a first cell that begins with a digit or "н". The three existing records pass,
        // while a blank new row has no first character to match and is hidden until its surname is
        // written.
        filtered.setFilterRegularExpression(QStringLiteral("^[0-9н]"));
        const auto checked = tester(filtered);
        navigator_->setModel(&filtered);
        QVERIFY(enter("cmdAdd", {surname, "+7 900", "Тверь"}));
        // A record that the filter hides is still a record added, so the user is told of no
        // failure.
        QCOMPARE(log_.messages.size(), std::size_t{0});
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(contents(*model).back(), surname + QStringLiteral("|+7 900|Тверь"));
        QCOMPARE(filtered.rowCount(), shown ? 4 : 3);
        // Shown, the new record is row 3, the last of four. Hidden, the proxy still has three
        // rows, and the cursor stands on the last of them, row 2.
        QCOMPARE(navigator_->currentRow(), filtered.rowCount() - 1);
        if (shown) {
            QCOMPARE(filtered.index(navigator_->currentRow(), 0).data().toString(), surname);
        }
    }

    void shouldAddEditAndDeleteRecordsOfTheThreadsTable()
    {
        KardoWidget control(form_.get());
        // Two fields and three records, named field first: "2.1" is field 2 of record 1. The texts
        // of standardModel() go the other way, row before column.
        openTable(control, 2, 3);
        RecordTableModel model;
        const auto checked = tester(model);
        navigator_->setModel(&model);
        const Shown shown = open("cmdEdit");
        QCOMPARE(shown.labels, (QStringList{"Поле 1", "Поле 2"}));
        QCOMPARE(shown.texts, (QStringList{"1.1", "2.1"}));
        QVERIFY(enter("cmdAdd", {"a", "b"}));
        QCOMPARE(tableContents(), (QStringList{"1.1|2.1", "1.2|2.2", "1.3|2.3", "a|b"}));
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 4 из 4"));
        QVERIFY(enter("cmdEdit", {QString(), "c"}));
        // The table counts fields and records from 1, so this is the second field of the record
        // just added.
        QCOMPARE(cellOf(2, 4), QStringLiteral("c"));
        log_.answers.push_back(MessageResult::Yes);
        navigator_->toFirst();
        navigator_->deleteRecord();
        QCOMPARE(tableContents(), (QStringList{"1.2|2.2", "1.3|2.3", "a|c"}));
        // The widget reads the same table as the model, so it must see the deletion without being
        // told.
        QCOMPARE(control.Count(), 3);
        QCOMPARE(labelOf(*navigator_), QStringLiteral("Запись № 1 из 3"));
        // Taken out of the table directly, past the navigator. After the first call the remaining
        // records move up, so the same number removes the next one, and "a|c" is left.
        sharedTable().removeRecord(1);
        sharedTable().removeRecord(1);
        log_.answers.push_back(MessageResult::Yes);
        navigator_->deleteRecord(); // the only record: the table keeps it
        QCOMPARE(tableContents(), QStringList{"a|c"});
        QVERIFY(!log_.messages.empty());
        // The last message, as the log also holds the delete questions. The table refuses without
        // a reason, so the text is the general one.
        QCOMPARE(log_.messages.back().text,
                 QStringLiteral("Запись № 1 не удалена!\nМодель отказала, не назвав причины."));
    }
};

QTEST_MAIN(ModelEntryTest)
#include "ModelEntryTest.moc"
