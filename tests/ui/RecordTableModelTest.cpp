// The table as a Qt model: Qt's own model tester through every way the table changes, the
// exact signals of each change, writes through the model, and the cursor binding.
#include "WidgetTestSupport.h"
#include "control/Navigator_p.h"

#include "ground/Error.h"
#include "store/TableObserver.h"
#include "ui/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

// A file of `fields` fields and `records` records whose cell (f, r) holds "f.r".
QString writeTableFile(const QTemporaryDir& dir, int fields, int records)
{
    // The size is part of the name, so files of different sizes can lie side by side in one
    // directory. A second call with the same size rewrites the same bytes.
    const QString path = dir.filePath(QStringLiteral("table-%1x%2.txt").arg(fields).arg(records));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The function returns a value, so Qt Test's checking macros, which leave with a bare
        // return, can't be used here. A file that won't open ends the whole run instead.
        qFatal("cannot write %s", qPrintable(path));
    }
    // Two header lines give the fields and then the records. The cells follow as quoted lines,
    // record by record: for 3 fields and 5 records the file starts 3, 5, "1.1", "2.1", "3.1",
    // "1.2". The file is opened without the Text flag, so the line ends written here reach the
    // disk unchanged on any platform.
    QByteArray bytes = QByteArray::number(fields) + "\r\n" + QByteArray::number(records) + "\r\n";
    for (int r = 1; r <= records; ++r) {
        for (int f = 1; f <= fields; ++f) {
            bytes += '"' + cellName(f, r).toLatin1() + "\"\r\n";
        }
    }
    // Nothing closes the file by hand. Its destructor flushes and closes it on return, before the
    // caller gets to open the path.
    file.write(bytes);
    return path;
}

// Every signal of the model that tells of a change, as text: "inserted 2..2", "removed 1..1",
// "changed 1,0..1,1", "reset".
class ChangeLog {
  public:
    // Each connection names context_ as its receiver, so all of them end with the log, and a model
    // that outlives the log doesn't call into it.
    explicit ChangeLog(const QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_,
                         [this](const QModelIndex&, int first, int last) {
                             // Qt passes zero-based rows with both ends included, so one record
                             // appended to a table of two reads "inserted 2..2".
                             said << QStringLiteral("inserted %1..%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context_,
                         [this](const QModelIndex&, int first, int last) {
                             said << QStringLiteral("removed %1..%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // Both corners are logged as row,column: an edit of the whole third
                             // record of a two-field table reads "changed 2,0..2,1", a write to a
                             // single cell "changed 1,1..1,1".
                             said << QStringLiteral("changed %1,%2..%3,%4")
                                         .arg(from.row())
                                         .arg(from.column())
                                         .arg(to.row())
                                         .arg(to.column());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_,
                         [this] { said << QStringLiteral("reset"); });
        QObject::connect(&model, &QAbstractItemModel::columnsInserted, &context_,
                         [this] { said << QStringLiteral("columns inserted"); });
        // No test here expects this signal or the one for inserted columns. They are logged so
        // that a model which sent one would fail the comparison with the expected list.
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &context_,
                         [this] { said << QStringLiteral("layout changed"); });
    }

    QStringList said;

  private:
    // Declared after said, so it is destroyed first: the connections are gone before the list they
    // write to.
    QObject context_;
};

// Answers the first change it hears with `reply`, ahead of every observer registered after it.
class ReplyingObserver : public TableObserver {
  public:
    // reply_ is set before the registration, so a change heard straight afterwards would already
    // find it. The place of this object among the observers is fixed by when it is constructed.
    explicit ReplyingObserver(std::function<void()> reply) : reply_(std::move(reply)) { addTableObserver(*this); }
    ~ReplyingObserver() override { removeTableObserver(*this); }
    // A copy would not be registered by the constructor above, yet its destructor would unregister
    // it.
    ReplyingObserver(const ReplyingObserver&) = delete;
    ReplyingObserver& operator=(const ReplyingObserver&) = delete;

    void tableChanged(const TableChange&) override
    {
        // reply_ is emptied before the call, because the reply changes the table itself and so
        // leads back into this method. The nested call finds nothing to run; without the exchange,
        // an add answered by an add would go on without end. The local copy keeps the function
        // alive while it runs.
        if (const std::function<void()> reply = std::exchange(reply_, nullptr)) {
            reply();
        }
    }

  private:
    std::function<void()> reply_;
};

} // namespace

// Qt Test runs the private slots as tests, with init() before and cleanup() after each one and
// once for each row of a _data slot. The helpers stand above the slots section so that they aren't
// taken for tests. The control, the models and the helpers all work on the one table that
// sharedTable() returns, which is why both init() and cleanup() replace it.
class RecordTableModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> form_;
    // Created with form_ as its parent and destroyed along with it, so it is never deleted by
    // hand. It may be used between init() and cleanup().
    KardoWidget* kardo_ = nullptr;
    // Records the messages the control shows and holds the answers to give them. An answer has to
    // be queued before the call that asks for it.
    MessageLog log_;
    // Lives as long as the test object, so files written in one test stay on disk until the whole
    // run is over.
    QTemporaryDir dir_;

    // Types `texts` into the entry dialog the button opens and presses ОК.
    void enterThroughDialog(const char* button, const QStringList& texts)
    {
        // The first callback makes the click that opens the dialog, the second works inside the
        // dialog while it is open. The result tells whether a dialog came up at all.
        const bool opened =
            driveModal([&] { QTest::mouseClick(&child<QPushButton>(*kardo_, button), Qt::LeftButton); },
                       [&](QWidget& dialog) {
                           for (int k = 0; k < texts.size(); ++k) {
                               // The edit boxes are numbered from 0: texts[0] goes into
                               // txtField_0, the box of field 1. Boxes beyond the end of texts
                               // keep what the dialog put there.
                               const QByteArray name = "txtField_" + QByteArray::number(k);
                               child<QLineEdit>(dialog, name.constData()).setText(texts[k]);
                           }
                           QTest::mouseClick(&child<QPushButton>(dialog, "cmdOKCancel_0"), Qt::LeftButton);
                       });
        // On failure this leaves the helper, not the test that called it. The button's name is the
        // message, since several tests open both dialogs.
        QVERIFY2(opened, button);
    }

    void deleteCurrent()
    {
        // The confirmation is asked inside DeleteEntries(), so the Yes must be waiting before the
        // call. Without a queued Yes the record stays, which shouldSignalEachChangeExactly() uses
        // for its refused delete.
        log_.answers.push_back(MessageResult::Yes);
        kardo_->DeleteEntries();
    }

    // The control's record, cells joined by "|" as contents() joins a row's.
    [[nodiscard]] QString controlsRecord() const
    {
        QStringList cells;
        // The control counts fields from 1, while the model counts columns from 0. Fields() reads
        // the record the control stands on, so the result changes with each move.
        for (Integer field = 1; field <= kardo_->CountFields(); ++field) {
            cells << toQString(toText(kardo_->Fields(field)));
        }
        return cells.join(u'|');
    }

    // What the view's current row shows, empty for none.
    static QString currentRow(const QTableView& view)
    {
        // The row is looked up in the view's own model, which may be a proxy. That makes the
        // result comparable with controlsRecord() however the view is sorted or filtered, where
        // comparing row numbers would not do.
        return view.currentIndex().isValid() ? contents(*view.model()).value(view.currentIndex().row()) : QString();
    }

    // Sends a real mouse click to the centre of the row's second cell, so the view has to be on
    // screen and its model needs at least two columns.
    static void clickRow(QTableView& view, int row)
    {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(row, 1)).center());
    }

  private Q_SLOTS:
    void init()
    {
        // The table is replaced before the control is built, so the control starts on an empty one
        // and nothing is left over from the test before.
        sharedTable() = RecordTable{};
        log_ = MessageLog{};
        form_ = std::make_unique<QWidget>();
        kardo_ = new KardoWidget(form_.get());
        // Attached before a test can make the control ask anything.
        log_.attach(*kardo_);
        form_->show();
        // The tests click with the mouse, so the form has to be on screen before they begin.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        // The control goes first, while the table it worked on still stands. Only then is the
        // table replaced.
        form_.reset();
        sharedTable() = RecordTable{};
    }

    void shouldPassTheModelTesterThroughEveryChange()
    {
        RecordTableModel model;
        // In Fatal mode the tester ends the program at the first broken model rule, so the changes
        // below need no check of their own after each step.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QTableView view; // a view and its selection model take part in every change too
        view.setModel(&model);
        view.show();

        kardo_->NewDB(2);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 2);
        openTable(*kardo_, 2, 4);
        kardo_->MoveLast();
        // Gives the view's selection a current index to carry along while rows are added and
        // removed around it.
        view.setCurrentIndex(model.index(3, 1));
        kardo_->EditEntries(u"e1", u"e2");
        enterThroughDialog("cmdAdd", {QStringLiteral("d1"), QStringLiteral("d2")});
        enterThroughDialog("cmdEdit", {QStringLiteral("x1"), QStringLiteral("x2")});
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("typed")));
        // Five records stand here: four opened and one added by the dialog. Deleting record 2 of
        // 5, 4 of 4, 1 of 3 and 1 of 2 covers a middle record, the last and the first, and leaves
        // one.
        for (const int record : {2, 4, 1, 1}) {
            // Puts the control on the record by its number, counted from 1, because
            // deleteCurrent() acts on the current record.
            kardo_->control().restoreProperties(Integer(record), u"Запись № 1");
            deleteCurrent();
        }
        QCOMPARE(model.rowCount(), 1);
        // The new file differs in both directions, going from 2 fields to 3 and from 1 record to
        // 5, so rows and columns change in one go.
        kardo_->OpenDB(writeTableFile(dir_, 3, 5).toStdU16String());
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.rowCount(), 5);
        kardo_->NewDB(4);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 4);
        QVERIFY(log_.messages.size() == 4); // the four delete confirmations, nothing else
    }

    // An observer ahead of the model changes the table in reply to a change, or fails: the
    // model hears every change in the order it was made, Qt's tester finds nothing wrong, and
    // the model ends showing what the table holds.
    void shouldFollowChangesMadeInReplyToAChange()
    {
        // Writes straight to the table, past the control. The number of cells is read when the
        // reply runs, so the same function suits the two-field table and the three-field one that
        // NewDB(3) has just made.
        const auto add = [] {
            sharedTable().appendRecord(std::vector<std::u16string>(std::size_t(sharedTable().fields()), u"in reply"));
        };
        // Goes through the control, confirmation included, so a whole delete runs nested inside
        // the report of another change.
        const auto deleteFirst = [this] {
            kardo_->control().restoreProperties(1, u"Запись № 1");
            deleteCurrent();
        };
        struct Case {
            const char* what;
            std::function<void()> change;
            std::function<void()> reply;
            int records; // after both
        };
        // Each case starts from 3 records. Add and add gives 3+1+1 = 5, add and delete 3+1-1 = 3,
        // a new table and an add 0+1 = 1. The opened file brings its own 5, an edit and a delete
        // leave 2, and an add whose observer throws still leaves 4.
        const Case cases[] = {
            {"an add answered by an add", [this] { kardo_->AddEntries(u"a", u"b"); }, add, 5},
            {"an add answered by a delete", [this] { kardo_->AddEntries(u"a", u"b"); }, deleteFirst, 3},
            {"a new table answered by an add", [this] { kardo_->NewDB(3); }, add, 1},
            {"a delete answered by an opened file",
             [this] {
                 kardo_->control().restoreProperties(2, u"Запись № 1");
                 deleteCurrent();
             },
             [this] { kardo_->OpenDB(writeTableFile(dir_, 3, 5).toStdU16String()); }, 5},
            {"an edit answered by a delete", [this] { kardo_->EditEntries(u"e", u"f"); }, deleteFirst, 2},
            {"an add the observer fails on", [this] { kardo_->AddEntries(u"a", u"b"); },
             [] { throw Error(ErrorNumber::TypeMismatch); }, 4},
        };
        for (const Case& c : cases) {
            // The table is filled before the observer exists. Otherwise the first change made
            // while filling it would use up the one reply.
            openTable(*kardo_, 2, 3);
            kardo_->MoveLast();
            // Made before the model, so it is registered first: by the time the model hears of the
            // change, the reply has already altered the table again. Swapping these two lines
            // would lose the case under test.
            const ReplyingObserver replying(c.reply);
            RecordTableModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
            // Nothing catches here, so the last case passes only if the Error thrown by the
            // observer does not come back out of AddEntries().
            c.change();
            QVERIFY2(sharedTable().records() == c.records, c.what); // the reply was made
            QVERIFY2(contents(model) == tableContents(), c.what);
            QVERIFY2(model.columnCount() == sharedTable().fields(), c.what);
        }
        // The table as the last case left it: the added record stayed although an observer failed
        // on hearing of it.
        QCOMPARE(tableContents(), (QStringList{"1.1|2.1", "1.2|2.2", "1.3|2.3", "a|b"}));
    }

    void shouldSignalEachChangeExactly()
    {
        struct Step {
            const char* what;
            std::function<void()> run;
            QStringList signalled;
        };
        RecordTableModel model;
        ChangeLog log(model);
        // The steps build on each other, so their order matters. The three adds fill rows 0 to 2,
        // and the dialog's add leaves the control on row 2, where EditEntries then writes.
        // MoveFirst changes no data and gives no signal, and puts the dialog's edit on row 0.
        // MoveNext then leads to row 1, the row removed.
        const Step steps[] = {
            {"NewDB", [&] { kardo_->NewDB(2); }, {"reset"}},
            {"AddEntries", [&] { kardo_->AddEntries(u"a", u"b"); }, {"inserted 0..0"}},
            {"AddEntries", [&] { kardo_->AddEntries(u"c", u"d"); }, {"inserted 1..1"}},
            {"the dialog's add",
             [&] {
                 enterThroughDialog("cmdAdd", {"e", "f"});
             },
             {"inserted 2..2"}},
            {"EditEntries", [&] { kardo_->EditEntries(u"g", u"h"); }, {"changed 2,0..2,1"}},
            {"MoveFirst", [&] { kardo_->MoveFirst(); }, {}},
            {"the dialog's edit",
             [&] {
                 enterThroughDialog("cmdEdit", {"i", "j"});
             },
             {"changed 0,0..0,1"}},
            {"a write through the model", [&] { QVERIFY(model.setData(model.index(1, 1), 7)); }, {"changed 1,1..1,1"}},
            {"DeleteEntries", [&] { kardo_->MoveNext(), deleteCurrent(); }, {"removed 1..1"}},
            {"DeleteEntries answered No", [&] { kardo_->DeleteEntries(); }, {}},
            {"OpenDB", [&] { kardo_->OpenDB(writeTableFile(dir_, 1, 3).toStdU16String()); }, {"reset"}},
        };
        for (const Step& step : steps) {
            // Leaves just the signals of the coming step in the log.
            log.said.clear();
            step.run();
            // The whole list is compared, so a signal too many, one missing or a different order
            // all fail the step.
            QVERIFY2(log.said == step.signalled, qPrintable(QString::fromLatin1(step.what) + QStringLiteral(": ") +
                                                            log.said.join(QStringLiteral(", "))));
            QVERIFY2(contents(model) == tableContents(), step.what);
        }
        QCOMPARE(contents(model), (QStringList{"1.1", "1.2", "1.3"}));
    }

    void shouldWriteThroughTheModelIntoTheControlsFields()
    {
        RecordTableModel model;
        openTable(*kardo_, 3, 2);
        // The model's index is row, then column, both from 0, while cellName() takes field, then
        // record, both from 1: row 1, column 2 is field 3 of record 2, "3.2".
        QCOMPARE(model.data(model.index(1, 2)).toString(), cellName(3, 2));
        QCOMPARE(model.data(model.index(1, 2), Qt::EditRole).toString(), cellName(3, 2));
        QVERIFY(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
        // Headers count from 1 as the control does, so section 2 is the third field, and below,
        // vertical section 1 is record 2.
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Поле 3"));
        QCOMPARE(model.headerData(1, Qt::Vertical).toInt(), 2);

        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Тверь")));
        // Fields() reads the current record, and the control stands on the first one after
        // openTable(). That is the record of row 0, which was just written, and column 1 is field
        // 2.
        QCOMPARE(toQString(toText(kardo_->Fields(2))), QStringLiteral("Тверь"));
        // A number may be written too; the table keeps it as the text "2.5".
        QVERIFY(model.setData(model.index(0, 2), 2.5));
        QCOMPARE(cellOf(3, 1), QStringLiteral("2.5"));
    }

    void shouldRefuseWhatCannotBeWritten()
    {
        RecordTableModel model;
        openTable(*kardo_, 2, 2);
        ChangeLog log(model);
        QVERIFY(!model.setData(model.index(2, 0), QStringLiteral("x"))); // no such row
        QVERIFY(!model.setData(model.index(0, 2), QStringLiteral("x"))); // no such column
        QVERIFY(!model.setData(QModelIndex(), QStringLiteral("x")));
        QVERIFY(!model.setData(model.index(0, 0), QVariant()));
        // A map has no conversion to text, so it is refused like the empty variant above.
        QVERIFY(!model.setData(model.index(0, 0), QVariantMap{{"a", 1}}));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x"), Qt::DisplayRole));
        // A refused write must not announce a change either, or views would redraw for nothing.
        QVERIFY(log.said.isEmpty());
        QCOMPARE(tableContents(), (QStringList{"1.1|2.1", "1.2|2.2"}));
    }

    // The model adds records at the table's end and removes them, within the table's rules: a
    // refused call changes nothing and says nothing.
    void shouldAddAndRemoveRecordsWithinTheTablesRules_data()
    {
        QTest::addColumn<int>("records");  // -1: no table at all
        QTest::addColumn<QString>("call"); // "insert ROW COUNT" or "remove ROW COUNT"
        QTest::addColumn<bool>("done");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("said");
        const QStringList two{"1.1|2.1", "1.2|2.2"};
        const QStringList three{"1.1|2.1", "1.2|2.2", "1.3|2.3"};
        // The row to insert at equals the number of records, which is the place after the last
        // one. "|" is a record of two empty fields as contents() joins them.
        QTest::newRow("insert at the end")
            << 2 << "insert 2 1" << true << QStringList{"1.1|2.1", "1.2|2.2", "|"} << QStringList{"inserted 2..2"};
        // Two records are added one after the other, each with its own signal, not as a single
        // range 2..3.
        QTest::newRow("insert two at the end")
            << 2 << "insert 2 2" << true << QStringList{"1.1|2.1", "1.2|2.2", "|", "|"}
            << QStringList{"inserted 2..2", "inserted 3..3"};
        QTest::newRow("insert into a new table")
            << 0 << "insert 0 1" << true << QStringList{"|"} << QStringList{"inserted 0..0"};
        // New records go to the end and nowhere else, so a row below the record count is refused,
        // as is one beyond it.
        QTest::newRow("insert in the middle") << 2 << "insert 1 1" << false << two << QStringList{};
        QTest::newRow("insert before the first") << 2 << "insert -1 1" << false << two << QStringList{};
        QTest::newRow("insert past the end") << 2 << "insert 3 1" << false << two << QStringList{};
        QTest::newRow("insert none") << 2 << "insert 2 0" << false << two << QStringList{};
        QTest::newRow("insert without a table") << -1 << "insert 0 1" << false << QStringList{} << QStringList{};
        QTest::newRow("remove the first")
            << 3 << "remove 0 1" << true << QStringList{"1.2|2.2", "1.3|2.3"} << QStringList{"removed 0..0"};
        // Records leave from the back, row 2 before row 1, so the removal of one does not shift
        // the number of the next.
        QTest::newRow("remove the last two")
            << 3 << "remove 1 2" << true << QStringList{"1.1|2.1"} << QStringList{"removed 2..2", "removed 1..1"};
        // The table must keep at least one record. The call is refused as a whole: it doesn't
        // remove one record and stop.
        QTest::newRow("remove every record") << 2 << "remove 0 2" << false << two << QStringList{};
        // Row 2 is the last of three, so just one of the two records asked for exists. The count
        // is not cut down to fit.
        QTest::newRow("remove past the end") << 3 << "remove 2 2" << false << three << QStringList{};
        QTest::newRow("remove before the first") << 3 << "remove -1 1" << false << three << QStringList{};
        QTest::newRow("remove none") << 3 << "remove 0 0" << false << three << QStringList{};
    }

    void shouldAddAndRemoveRecordsWithinTheTablesRules()
    {
        QFETCH(int, records);
        QFETCH(QString, call);
        QFETCH(bool, done);
        QFETCH(QStringList, after);
        QFETCH(QStringList, said);
        // For -1 the bare table from init() stays, which is not the same as 0, a table with two
        // fields and no records.
        if (records >= 0) {
            openTable(*kardo_, 2, records);
        }
        RecordTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Attached after the table is opened, so it holds the signals of the call alone.
        ChangeLog log(model);
        // "remove 1 2" splits into the call, the row 1 and the count 2. A negative row such as -1
        // survives toInt().
        const QStringList parts = call.split(u' ');
        const int row = parts[1].toInt();
        const int count = parts[2].toInt();
        const bool result = parts[0] == u"insert" ? model.insertRows(row, count) : model.removeRows(row, count);
        QCOMPARE(result, done);
        QCOMPARE(tableContents(), after);
        QCOMPARE(contents(model), after);
        QCOMPARE(log.said, said);
        QVERIFY(!model.insertRows(0, 1, model.index(0, 0))); // a table has no children
        QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
    }

    void shouldAddNoRecordPast32767()
    {
        sharedTable().makeNew(1);
        const std::vector<std::u16string> empty(1);
        // Leaves the table at 32766 records, one short of the limit. They are appended before a
        // model exists, so no model has to follow the filling.
        for (int r = 0; r < kIntegerMax - 1; ++r) {
            sharedTable().appendRecord(empty);
        }
        RecordTableModel model;
        // One more record would fit but two would make 32768, so the call is refused whole. The
        // row count checked after the next insert, 32767, shows that this call added none.
        QVERIFY(!model.insertRows(model.rowCount(), 2));
        QVERIFY(model.insertRows(model.rowCount(), 1));
        QCOMPARE(model.rowCount(), 32767);
        QVERIFY(!model.insertRows(model.rowCount(), 1));
        QCOMPARE(sharedTable().records(), 32767);
    }

    void shouldFollowEveryModelOnTheThread()
    {
        RecordTableModel first;
        openTable(*kardo_, 2, 3);
        RecordTableModel second; // made later, over the same table
        kardo_->AddEntries(u"x", u"y");
        // This model was made before the table was opened and has followed both the opening and
        // the add: 3+1 records.
        QCOMPARE(first.rowCount(), 4);
        QCOMPARE(contents(second), contents(first));
        // Row 3 is the record just added. The write goes through one model and has to show in the
        // other.
        QVERIFY(first.setData(first.index(3, 0), QStringLiteral("z")));
        QCOMPARE(second.data(second.index(3, 0)).toString(), QStringLiteral("z"));
    }

    void shouldKeepTheCurrentRowOnTheRecordBothWays()
    {
        RecordTableModel model;
        QTableView view;
        view.setModel(&model);
        openTable(*kardo_, 2, 5);
        // The selection model belongs to the view and exists once setModel() has run, so the
        // binding has to come after it.
        QObject* binding = bindCursor(kardo_, view.selectionModel());
        QVERIFY(binding != nullptr);
        // The selection model owns the binding, so the binding ends with it at the latest.
        QCOMPARE(binding->parent(), view.selectionModel());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

        kardo_->MoveLast();
        QCOMPARE(view.currentIndex().row(), 4);
        // Setting the view's row in answer to the move must not come back as a second move of the
        // control: one event, not two.
        QCOMPARE(events.count(), 1);

        // The user clicks the second row: the control moves there once, as a jump does.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 1)).center());
        QCOMPARE(kardo_->CurrentPosition(), 2);
        QCOMPARE(events.count(), 2);
        QCOMPARE(kardo_->control().navigator().jumpText(), u"2");
        QCOMPARE(child<QLabel>(*kardo_, "lblNum").text(), QStringLiteral("Запись № 2"));
        QCOMPARE(view.currentIndex().row(), 1);

        // Deleting the current record moves the selection with the table, not the control.
        deleteCurrent();
        QCOMPARE(events.count(), 3);
        // Record 2 was the one deleted, and the control falls back to record 1, which is row 0 in
        // the view.
        QCOMPARE(kardo_->CurrentPosition(), 1);
        QCOMPARE(view.currentIndex().row(), 0);

        // A record added elsewhere moves nothing; a position that names no record leaves no row current.
        kardo_->AddEntries(u"n", u"m");
        QCOMPARE(view.currentIndex().row(), 0);
        kardo_->NewDB(2);
        QVERIFY(!view.currentIndex().isValid());
        QCOMPARE(events.count(), 4); // the AddEntries

        // Deleting the binding cuts both directions. Below, the view goes to row 2 and the control
        // stays on record 1; then the control moves to record 2 and the view stays on row 2, where
        // a live binding would have taken it to row 1.
        delete binding;
        openTable(*kardo_, 2, 3);
        view.setCurrentIndex(model.index(2, 0));
        QCOMPARE(kardo_->CurrentPosition(), 1);
        kardo_->MoveNext();
        QCOMPARE(view.currentIndex().row(), 2);
    }

    // A view sorted or filtered through proxies: a click on a row moves the bar to the record
    // that row shows, and the bar's edit and delete then act on that record.
    void shouldFollowTheRecordThroughProxies()
    {
        using Chain = std::vector<std::unique_ptr<QAbstractProxyModel>>;
        // The proxy sorts by the text of the first column and sorts again by itself when that text
        // changes. It doesn't own its source, so the source has to be kept alive elsewhere.
        const auto descending = [](QAbstractItemModel& source) {
            auto sorted = std::make_unique<QSortFilterProxyModel>();
            sorted->setSourceModel(&source);
            sorted->sort(0, Qt::DescendingOrder);
            return sorted;
        };
        struct Case {
            const char* what;
            // The chain owns the proxies. The loop below gives chain.back() to the view, so the
            // outermost proxy must be pushed last.
            std::function<Chain(QAbstractItemModel&)> make; // the proxies, the view's model last
            QStringList shown;                              // once 2 fields and 5 records are open
        };
        const Case cases[] = {
            {"a sorting proxy",
             [&](QAbstractItemModel& source) {
                 Chain chain;
                 chain.push_back(descending(source));
                 return chain;
             },
             {"1.5|2.5", "1.4|2.4", "1.3|2.3", "1.2|2.2", "1.1|2.1"}},
            {"a sort over a filter that leaves out record 2",
             [&](QAbstractItemModel& source) {
                 Chain chain;
                 auto filter = std::make_unique<QSortFilterProxyModel>();
                 filter->setSourceModel(&source);
                 // The pattern is matched against the first column, the proxy's default, and turns
                 // down the exact text "1.2". Any other text passes, so the edit to "e1" further
                 // down stays visible.
                 filter->setFilterRegularExpression(QStringLiteral("^(?!1\\.2$)"));
                 chain.push_back(std::move(filter));
                 // chain.back() is now the filter, so the sort is stacked on the filter and a row
                 // passes through two mappings on its way to the table.
                 chain.push_back(descending(*chain.back()));
                 return chain;
             },
             {"1.5|2.5", "1.4|2.4", "1.3|2.3", "1.1|2.1"}},
            {"an identity proxy over a sort",
             [&](QAbstractItemModel& source) {
                 Chain chain;
                 chain.push_back(descending(source));
                 // Changes no row numbers but adds a level, and is no sorting proxy itself, so the
                 // binding has to find its way through proxies of different classes.
                 auto identity = std::make_unique<QIdentityProxyModel>();
                 identity->setSourceModel(chain.back().get());
                 chain.push_back(std::move(identity));
                 return chain;
             },
             {"1.5|2.5", "1.4|2.4", "1.3|2.3", "1.2|2.2", "1.1|2.1"}},
        };
        for (const Case& c : cases) {
            openTable(*kardo_, 2, 5);
            RecordTableModel model;
            // Declared after the model and before the view, so on leaving the loop body the view
            // goes first, then the proxies, then the model under them.
            const Chain chain = c.make(model);
            QTableView view;
            view.setModel(chain.back().get());
            QVERIFY2(bindCursor(kardo_, view.selectionModel()) != nullptr, c.what);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            QVERIFY2(contents(*view.model()) == c.shown, c.what);
            QSignalSpy events(kardo_, &KardoWidget::ChangePosition);

            for (int row = 0; row < c.shown.size(); ++row) {
                clickRow(view, row);
                QVERIFY2(
                    controlsRecord() == c.shown[row],
                    qPrintable(
                        QStringLiteral("%1, row %2: %3").arg(QLatin1String(c.what)).arg(row).arg(controlsRecord())));
                QVERIFY2(view.currentIndex().row() == row, c.what);
            }
            // The bar starts on record 1, which a descending sort shows in the last row. The click
            // on row 0 is therefore a real move, and no later click repeats the record before it:
            // 5 events, or 4 with the filter.
            QVERIFY2(events.count() == c.shown.size(), c.what); // one move a click, the first included

            // The bar moves and the view's row follows the record, wherever the proxies show it.
            kardo_->MoveFirst();
            QVERIFY2(currentRow(view) == QStringLiteral("1.1|2.1"), c.what);
            kardo_->MoveLast();
            QVERIFY2(currentRow(view) == QStringLiteral("1.5|2.5"), c.what);

            // The edit acts on the record clicked; the sort moves its row, and the row stays current.
            clickRow(view, 1);
            QVERIFY2(controlsRecord() == c.shown[1], c.what);
            // Taken from the table, whose order the proxies don't touch: the edited record keeps
            // its place here although its row in the view moves.
            QStringList expected = tableContents();
            expected[expected.indexOf(c.shown[1])] = QStringLiteral("e1|e2");
            enterThroughDialog("cmdEdit", {QStringLiteral("e1"), QStringLiteral("e2")});
            QVERIFY2(tableContents() == expected, c.what);
            QVERIFY2(controlsRecord() == QStringLiteral("e1|e2"), c.what);
            QVERIFY2(currentRow(view) == QStringLiteral("e1|e2"), c.what);
            QVERIFY2(view.currentIndex().row() == 0, c.what); // "e1" sorts first

            // The delete removes the record clicked, and no other.
            clickRow(view, 2);
            // After the edit the view shows "e1", "1.5", "1.3" and so on, in all three cases, so
            // row 2 is the record "1.3|2.3".
            const QString picked = contents(*view.model())[2];
            QVERIFY2(controlsRecord() == picked, c.what);
            expected.removeOne(picked);
            log_.answers.push_back(MessageResult::Yes);
            // Presses the bar's own button, where deleteCurrent() would call the method directly.
            QTest::mouseClick(&child<QPushButton>(*kardo_, "cmdDelete"), Qt::LeftButton);
            QVERIFY2(tableContents() == expected, c.what);
            QVERIFY2(currentRow(view) == controlsRecord(), c.what);
        }

        // A record the filter leaves out has no row: the bar standing on it leaves none current.
        openTable(*kardo_, 2, 5);
        RecordTableModel model;
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        filter.setFilterRegularExpression(QStringLiteral("^(?!1\\.2$)"));
        QTableView view;
        view.setModel(&filter);
        QVERIFY(bindCursor(kardo_, view.selectionModel()) != nullptr);
        kardo_->MoveNext();
        // Losing the current row must not move the bar in turn. It stays on record 2, as the next
        // MoveNext() shows by reaching record 3.
        QVERIFY(!view.currentIndex().isValid());
        kardo_->MoveNext();
        QCOMPARE(currentRow(view), QStringLiteral("1.3|2.3"));
    }

    // A view that leaves out the first field, the column every row is otherwise mapped through,
    // sorted by the second field, descending: the bar's record is current in it, and a click on
    // a row moves the bar to that row's record.
    void shouldKeepTheRecordCurrentInAViewThatHidesTheFirstField()
    {
        class WithoutFirstField : public QSortFilterProxyModel {
          protected:
            // With source column 0 left out, the second field becomes the view's column 0. That is
            // why the sort below and the index clicked both use column 0.
            bool filterAcceptsColumn(int column, const QModelIndex& /*parent*/) const override { return column != 0; }
        };
        openTable(*kardo_, 2, 5);
        RecordTableModel model;
        WithoutFirstField secondFields;
        secondFields.setSourceModel(&model);
        secondFields.sort(0, Qt::DescendingOrder); // 2.5, 2.4, 2.3, 2.2, 2.1
        QTableView view;
        view.setModel(&secondFields);
        QVERIFY(bindCursor(kardo_, view.selectionModel()) != nullptr);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // No move has been made yet: binding alone puts the view on the bar's record, the first,
        // which this sort shows last.
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("2.1"));
        kardo_->MoveLast();
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("2.5"));
        QSignalSpy events(kardo_, &KardoWidget::ChangePosition);
        // clickRow() aims at column 1, which this view doesn't have. Row 3 of 2.5, 2.4, 2.3, 2.2,
        // 2.1 shows record 2.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(secondFields.index(3, 0)).center());
        QCOMPARE(kardo_->CurrentPosition(), 2);
        QCOMPARE(events.count(), 1);
        QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("2.2"));
    }

    // Every change of the table reaches a view sorted through a proxy, with Qt's tester on the
    // proxy and the view's current row bound to the bar.
    void shouldPassTheModelTesterUnderASortingProxy()
    {
        RecordTableModel model;
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        // The tester sits on the proxy, so a signal of the model that misleads the proxy shows up
        // here, even if the model alone looks consistent.
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QTableView view;
        view.setModel(&proxy);
        QVERIFY(bindCursor(kardo_, view.selectionModel()) != nullptr);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The proxy shows what the table holds, and the view's current row is the bar's record.
        const auto check = [&](const char* step) {
            QStringList shown = contents(proxy);
            QStringList held = tableContents();
            // The proxy orders the rows by its sort and the table by record number, so both lists
            // are sorted before they are compared. Equal records still count separately.
            std::sort(shown.begin(), shown.end());
            std::sort(held.begin(), held.end());
            QVERIFY2(shown == held, step);
            // In an empty table the position lies past the count and names no record, so the view
            // must have no current row either.
            QVERIFY2(currentRow(view) == (kardo_->CurrentPosition() <= kardo_->Count() ? controlsRecord() : QString()),
                     step);
        };

        openTable(*kardo_, 2, 4);
        check("the control's adds");
        clickRow(view, 2);
        enterThroughDialog("cmdAdd", {QStringLiteral("0a"), QStringLiteral("0b")});
        check("the dialog's add");
        clickRow(view, 1);
        enterThroughDialog("cmdEdit", {QStringLiteral("9x"), QStringLiteral("9y")});
        check("the dialog's edit");
        // The write enters at a row of the proxy and has to reach the record shown there. The new
        // text also moves that row in the sort.
        QVERIFY(proxy.setData(proxy.index(3, 0), QStringLiteral("5z")));
        check("a write through the proxy");
        kardo_->EditEntries(u"00", u"01");
        check("the control's edit");
        for (const int row : {2, 0, 3}) {
            clickRow(view, row);
            deleteCurrent();
            check("a delete");
        }
        // Four records opened, one added and three deleted leave two.
        QCOMPARE(proxy.rowCount(), 2);
        kardo_->OpenDB(writeTableFile(dir_, 3, 5).toStdU16String());
        check("an opened file");
        kardo_->NewDB(2);
        check("a new table");
        QCOMPARE(proxy.rowCount(), 0);
    }

    void shouldRefuseASelectionThatLeadsToNoRecordTable()
    {
        openTable(*kardo_, 1, 3);
        // As many strings as the table has records, so that row 2 would be a possible position if
        // a binding were made after all.
        QStringListModel strings(QStringList{"a", "b", "c"});
        QSortFilterProxyModel overStrings;
        overStrings.setSourceModel(&strings);
        QSortFilterProxyModel withoutSource;
        const std::pair<const char*, QAbstractItemModel*> cases[] = {
            {"a model of another kind", &strings},
            {"a proxy over one", &overStrings},
            {"a proxy without a source", &withoutSource},
            {"no model", nullptr},
        };
        for (const auto& [what, model] : cases) {
            QItemSelectionModel selection(model);
            // The expected warning has to be announced before the call that prints it. Qt Test
            // also fails the test if the message never comes, so this line checks that each
            // refusal is reported in exactly these words.
            QTest::ignoreMessage(QtWarningMsg, "kardovia::bindCursor: the selection's model is neither a "
                                               "RecordTableModel nor a chain of proxy models over one; nothing is "
                                               "bound");
            QVERIFY2(bindCursor(kardo_, &selection) == nullptr, what);
            // A binding would be a child of the selection, so a refused call must leave none
            // behind.
            QVERIFY2(selection.children().isEmpty(), what);
            if (model != nullptr && model->rowCount() > 0) {
                // Row 2 would be record 3. The control staying on record 1 shows that nothing
                // listens to this selection.
                selection.setCurrentIndex(model->index(2, 0), QItemSelectionModel::ClearAndSelect);
            }
            QVERIFY2(kardo_->CurrentPosition() == 1, what);
        }
    }
};

// Supplies main() with the application object that widgets need. The generated file is included
// below because the class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(RecordTableModelTest)
#include "RecordTableModelTest.moc"
