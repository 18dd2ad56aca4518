// The navigator over each kind of model a host gives it: the thread's table as a model, a
// QStandardItemModel, a QSortFilterProxyModel sorting one, a QSqlTableModel over SQLite and
// over PostgreSQL in each of its edit strategies, and the large-table model over both. On each, a seeded random walk of
// moves, jumps, adds, edits, deletes, saves, reverts, clicks and edits in a view sharing the cursor, checked after
// every step against a reference the test keeps: the bar's label, the current row, the record card a QDataWidgetMapper
// fills, the model's rows, what is pending, and what the database file holds as another connection reads it; Qt's model
// tester watches every model in Fatal mode.
//
// Each walk takes KARDOVIA_MODEL_WALK_STEPS steps (default 300) from KARDOVIA_MODEL_WALK_SEED
// (default fixed); a failure names the seed, the step and what it did.
#include "ModelWalkSupport.h"
#include "SqliteFile.h"

#include "sql/KeyedTableAdapter.h"
#include "sql/SqlTableAdapter.h"
#include "ui/RecordTableModel.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QSqlTableModel>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>

using namespace kardovia;
using namespace kardovia::testing;

namespace {

enum class Backend {
    RecordTable,
    StandardItems,
    SortedProxy,
    SqlOnFieldChange,
    SqlOnRowChange,
    SqlOnManualSubmit,
    KeyedTable // the large-table model
};
using Engine = TestDatabase::Engine;

bool isSql(Backend backend)
{
    return backend == Backend::SqlOnFieldChange || backend == Backend::SqlOnRowChange ||
           backend == Backend::SqlOnManualSubmit || backend == Backend::KeyedTable;
}

// When a change reaches what is stored. Under OnFieldChange and OnRowChange the navigator
// stores each add, edit and delete as it is made, and a view's delegate submits its edit when
// its editor closes.
enum class Storing {
    AtOnce, // the model holds nothing back
    OnSave  // every pending change waits for a save
};

Storing storingOf(Backend backend)
{
    return backend == Backend::SqlOnManualSubmit ? Storing::OnSave : Storing::AtOnce;
}

// Whether a write into the model itself (setData, as a host's code or a delegate makes it) is
// stored as it is made: QSqlTableModel's OnFieldChange, and the large-table model, which stores
// every change at once. OnRowChange holds it until the record is left.
bool storesEveryWrite(Backend backend)
{
    return backend == Backend::SqlOnFieldChange || backend == Backend::KeyedTable;
}

// Whether the model refuses to lose its only record: the thread's table always has one.
bool keepsItsLastRecord(Backend backend)
{
    return backend == Backend::RecordTable;
}

// What QSqlTableModel shows as the key of a record added and not stored: its field's null
// value, a number.
QString unsavedKey()
{
    return QVariant(QMetaType::fromType<qlonglong>()).toString();
}

// One record as the reference knows it.
struct Record {
    int serial = 0;       // the reference's own name for it
    QStringList values;   // each column's text as the model shows it; an SQL key column too
    QStringList stored;   // what the database holds of it; empty while it is not stored
    bool removed = false; // deleted, waiting for a save
};

// What the navigator, its model and the database must show, kept by the rules of each edit
// strategy. Rows are kept in the order of the model under any proxy; a sorting proxy's order
// is worked out from them.
class Reference {
  public:
    explicit Reference(Backend backend) : backend_(backend) {}

    int keyColumn() const { return isSql(backend_) ? 0 : -1; }
    bool sorted() const { return backend_ == Backend::SortedProxy; }
    Storing storing() const { return storingOf(backend_); }

    void addStored(const QStringList& values)
    {
        Record record{++serials_, values, isSql(backend_) ? values : QStringList(), false};
        rows_.push_back(record);
        if (isSql(backend_)) {
            nextKey_ = std::max(nextKey_, values[0].toInt() + 1);
        }
    }

    // The rows in the order the navigator's model shows them, as indexes into rows_.
    std::vector<int> order() const
    {
        std::vector<int> order(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
        if (sorted()) {
            // The proxy sorts on the surname, descending; the walk keeps the surnames unique.
            std::sort(order.begin(), order.end(),
                      [&](int a, int b) { return rows_[a].values[0].compare(rows_[b].values[0]) > 0; });
        }
        return order;
    }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const Record& at(int row) const { return rows_[order()[row]]; }
    Record& at(int row) { return rows_[order()[row]]; }

    int currentRow() const
    {
        const std::vector<int> shown = order();
        for (size_t row = 0; row < shown.size(); ++row) {
            if (rows_[shown[row]].serial == current_) {
                return static_cast<int>(row);
            }
        }
        return -1;
    }
    const Record* current() const
    {
        const int row = currentRow();
        return row < 0 ? nullptr : &at(row);
    }

    bool pending() const
    {
        return std::any_of(rows_.begin(), rows_.end(), [&](const Record& r) { return isPending(r); });
    }
    bool isPending(const Record& record) const
    {
        return isSql(backend_) && (record.removed || record.stored.isEmpty() || record.stored != record.values);
    }
    ModelAdapter::RowState stateOf(const Record& record) const
    {
        if (!isSql(backend_)) {
            return ModelAdapter::RowState::Stored;
        }
        if (record.stored.isEmpty()) {
            return ModelAdapter::RowState::Inserted;
        }
        if (record.removed) {
            return ModelAdapter::RowState::Removed;
        }
        return record.stored == record.values ? ModelAdapter::RowState::Stored : ModelAdapter::RowState::Changed;
    }

    // The database's rows by key, as SqliteFile::read gives them.
    QStringList database() const
    {
        std::vector<const Record*> stored;
        for (const Record& record : rows_) {
            if (!record.stored.isEmpty()) {
                stored.push_back(&record);
            }
        }
        std::sort(stored.begin(), stored.end(),
                  [](const Record* a, const Record* b) { return a->stored[0].toInt() < b->stored[0].toInt(); });
        QStringList lines;
        for (const Record* record : stored) {
            lines << record->stored.join(u'|');
        }
        return lines;
    }

    // A move to `row`, or to the last or the first row when it lies beyond them.
    void moveTo(int row)
    {
        if (rowCount() == 0) {
            return;
        }
        row = std::clamp(row, 0, rowCount() - 1);
        if (row != currentRow()) {
            storeHeld();
        }
        current_ = at(row).serial;
    }

    // The user opened the dialog to add: the record left is stored first.
    void openAdd() { storeHeld(); }

    // The user added a record with `values` (the key column empty).
    void add(const QStringList& values)
    {
        Record record{++serials_, values, {}, false};
        if (isSql(backend_)) {
            record.values[0] = unsavedKey();
        }
        if (storing() == Storing::AtOnce && isSql(backend_)) {
            record.values[0] = QString::number(nextKey_++);
            record.stored = record.values;
        }
        rows_.push_back(record);
        current_ = record.serial;
    }

    // The user changed the current record's `changes` (column to text).
    void edit(const QMap<int, QString>& changes)
    {
        if (changes.isEmpty()) {
            return; // ОК with nothing changed changes nothing
        }
        storeHeld();
        Record* record = currentRecord();
        for (auto change = changes.begin(); change != changes.end(); ++change) {
            record->values[change.key()] = change.value();
        }
        if (storing() == Storing::AtOnce && isSql(backend_)) {
            record->stored = record->values;
        }
    }

    // The user deleted the current record.
    void remove()
    {
        storeHeld();
        Record* record = currentRecord();
        const int row = currentRow();
        if (storing() == Storing::OnSave && !record->stored.isEmpty()) {
            // Shown as stored: QSqlTableModel drops a deleted record's edits.
            record->removed = true;
            record->values = record->stored;
            return;
        }
        rows_.erase(std::find_if(rows_.begin(), rows_.end(), [&](const Record& r) { return r.serial == current_; }));
        standAt(row);
    }

    // A save of everything pending. A sorted order and new keys follow from it.
    void submit()
    {
        storeHeld();
        const int row = currentRow();
        for (Record& record : rows_) {
            if (record.stored.isEmpty() && isSql(backend_)) {
                record.values[0] = QString::number(nextKey_++);
            }
            if (isSql(backend_)) {
                record.stored = record.values;
            }
        }
        std::erase_if(rows_, [](const Record& r) { return r.removed; });
        if (currentRow() < 0) {
            standAt(row);
        }
    }

    // Every pending change dropped.
    void revert()
    {
        held_ = -1;
        if (!isSql(backend_)) {
            return;
        }
        const int row = currentRow();
        std::erase_if(rows_, [](const Record& r) { return r.stored.isEmpty(); });
        for (Record& record : rows_) {
            record.values = record.stored;
            record.removed = false;
        }
        if (currentRow() < 0) {
            standAt(row);
        }
    }

    // The user edited the current record's `column` in the view, whose delegate then asks the
    // model to submit, as Qt's views do when an editor closes: stored at once but under
    // OnManualSubmit.
    void editInView(int column, const QString& text) { edit({{column, text}}); }

    // The host's code wrote `text` into the current record's `column` through the view's
    // model, which under OnRowChange holds it until the navigator leaves the record or stores
    // anything, and under OnFieldChange stores it at once.
    void setDataInView(int column, const QString& text)
    {
        Record* record = currentRecord();
        record->values[column] = text;
        if (storesEveryWrite(backend_)) {
            record->stored = record->values;
        } else if (backend_ == Backend::SqlOnRowChange) {
            held_ = record->serial;
        }
    }

    int nextKey() const { return nextKey_; }

  private:
    Record* currentRecord()
    {
        auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Record& r) { return r.serial == current_; });
        return found == rows_.end() ? nullptr : &*found;
    }

    // What a write through the view's model left pending under OnRowChange, stored as the
    // navigator stores it before anything else it does.
    void storeHeld()
    {
        for (Record& record : rows_) {
            if (record.serial == held_) {
                record.stored = record.values;
            }
        }
        held_ = -1;
    }

    // Stands on the record now at `row`, the last when there is none there, none when empty.
    void standAt(int row)
    {
        if (rows_.empty()) {
            current_ = -1;
            return;
        }
        current_ = at(std::clamp(row, 0, rowCount() - 1)).serial;
    }

    Backend backend_;
    std::vector<Record> rows_;
    int current_ = -1;
    int held_ = -1; // the record a write through the view left pending under OnRowChange
    int serials_ = 0;
    int nextKey_ = 1;
};

// Page Up and Page Down move by this many records.
constexpr int kPageStep = 3;

const QString kSurnames[] = {QStringLiteral("Иванов"),    QStringLiteral("Петрова"), QStringLiteral("Сидоров"),
                             QStringLiteral("Кузнецова"), QStringLiteral("Smith"),   QStringLiteral("Орлов")};

} // namespace

Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(Engine)

class BackendWalkTest : public QObject {
    Q_OBJECT

  private:
    // The models of one backend, made before the form and gone after it.
    struct Models {
        std::unique_ptr<TestDatabase> file;
        std::unique_ptr<KardoWidget> tableOwner; // opens the thread's table
        std::unique_ptr<QAbstractItemModel> source;
        std::unique_ptr<QSortFilterProxyModel> proxy;
        std::unique_ptr<ModelAdapter> adapter;
        std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
        QAbstractItemModel* navigated = nullptr;
        QSqlTableModel* table = nullptr;
        KeyedTableModel* keyed = nullptr;
    };

    Backend backend_ = Backend::StandardItems;
    Engine engine_ = Engine::SQLite;
    std::mt19937 random_;
    unsigned seed_ = 20261225;
    int step_ = 0;
    QString doing_;
    int names_ = 0; // surnames made, so that each is unique
    int ages_ = 17; // the last age given, so that each is unique
    std::optional<Reference> reference_;
    std::unique_ptr<Models> models_;
    std::unique_ptr<NavigatorForm> form_;

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    QString where() const { return QStringLiteral("seed %1, step %2 (%3)").arg(seed_).arg(step_).arg(doing_); }

    int columns() const { return isSql(backend_) ? 4 : 3; }
    bool numberColumn(int column) const { return backend_ != Backend::RecordTable && column == columns() - 1; }
    int firstValueColumn() const { return isSql(backend_) ? 1 : 0; }

    QString newSurname() { return QStringLiteral("%1 %2").arg(kSurnames[pick(0, 5)]).arg(++names_); }
    QString newValue(int column)
    {
        if (column == firstValueColumn()) {
            return newSurname();
        }
        if (numberColumn(column)) {
            return QString::number(++ages_);
        }
        return QStringLiteral("+7 9%1").arg(pick(10000000, 99999999));
    }

    // Values for a new record: the key column left empty for the database to fill.
    QStringList newRecord()
    {
        QStringList values;
        for (int c = 0; c < columns(); ++c) {
            values << (c == reference_->keyColumn() ? QString() : newValue(c));
        }
        return values;
    }

    void makeModels()
    {
        models_ = std::make_unique<Models>();
        reference_.emplace(backend_);
        constexpr int kFirstRecords = 6;
        switch (backend_) {
        case Backend::RecordTable: {
            models_->tableOwner = std::make_unique<KardoWidget>();
            models_->tableOwner->NewDB(3);
            for (int r = 0; r < kFirstRecords; ++r) {
                const QString surname = newSurname();
                const QString phone = newValue(1);
                const QString other = newValue(2);
                models_->tableOwner->AddEntries(toU16(surname), toU16(phone), toU16(other));
                reference_->addStored({surname, phone, other});
            }
            models_->source = std::make_unique<RecordTableModel>();
            break;
        }
        case Backend::StandardItems:
        case Backend::SortedProxy: {
            auto items = std::make_unique<QStandardItemModel>(0, 3);
            items->setHorizontalHeaderLabels(
                {QStringLiteral("Фамилия"), QStringLiteral("Телефон"), QStringLiteral("Возраст")});
            for (int r = 0; r < kFirstRecords; ++r) {
                const QString surname = newSurname();
                const QString phone = newValue(1);
                const int age = ++ages_;
                auto* ageItem = new QStandardItem;
                ageItem->setData(age, Qt::EditRole);
                items->appendRow({new QStandardItem(surname), new QStandardItem(phone), ageItem});
                reference_->addStored({surname, phone, QString::number(age)});
            }
            models_->source = std::move(items);
            break;
        }
        default: {
            if (engine_ == Engine::SQLite) {
                models_->file = std::make_unique<SqliteFile>(QStringList());
            } else {
                auto server = std::make_unique<PostgresDatabase>(QStringList());
                KARDOVIA_QTEST_REQUIRE_POSTGRES(server->schema());
                models_->file = std::move(server);
            }
            models_->file->run(
                QStringLiteral("CREATE TABLE contacts (id %1, surname TEXT NOT NULL, phone TEXT, age INTEGER)")
                    .arg(models_->file->generatedKey()));
            for (int r = 1; r <= kFirstRecords; ++r) {
                const QStringList values = {QString::number(r), newSurname(), newValue(2), QString::number(++ages_)};
                models_->file->run(QStringLiteral("INSERT INTO contacts VALUES (%1, '%2', '%3', %4)")
                                       .arg(values[0], values[1], values[2], values[3]));
                reference_->addStored(values);
            }
            models_->file->keysGivenIn(QStringLiteral("contacts"), QStringLiteral("id"));
            const QString headers[] = {QStringLiteral("№"), QStringLiteral("Фамилия"), QStringLiteral("Телефон"),
                                       QStringLiteral("Возраст")};
            if (backend_ == Backend::KeyedTable) {
                // Its key takes no edits: the dialog shows it disabled.
                auto keyed = std::make_unique<KeyedTableModel>(nullptr, models_->file->db());
                QVERIFY2(keyed->setTable(QStringLiteral("contacts")), qPrintable(keyed->lastError().text()));
                for (int c = 0; c < 4; ++c) {
                    keyed->setHeaderData(c, Qt::Horizontal, headers[c]);
                }
                QVERIFY2(keyed->select(), qPrintable(keyed->lastError().text()));
                models_->keyed = keyed.get();
                models_->source = std::move(keyed);
                break;
            }
            // The key takes edits, as QSqlTableModel lets it: the walk leaves its box empty.
            auto table = std::make_unique<QSqlTableModel>(nullptr, models_->file->db());
            table->setTable(QStringLiteral("contacts"));
            table->setEditStrategy(backend_ == Backend::SqlOnFieldChange ? QSqlTableModel::OnFieldChange
                                   : backend_ == Backend::SqlOnRowChange ? QSqlTableModel::OnRowChange
                                                                         : QSqlTableModel::OnManualSubmit);
            for (int c = 0; c < 4; ++c) {
                table->setHeaderData(c, Qt::Horizontal, headers[c]);
            }
            if (engine_ == Engine::PostgreSQL) {
                // A server gives rows in no order of its own (an updated row moves to the end).
                table->setSort(0, Qt::AscendingOrder);
            }
            QVERIFY2(table->select(), qPrintable(table->lastError().text()));
            models_->table = table.get();
            models_->source = std::move(table);
            break;
        }
        }
        models_->navigated = models_->source.get();
        if (backend_ == Backend::SortedProxy) {
            models_->proxy = std::make_unique<QSortFilterProxyModel>();
            models_->proxy->setSourceModel(models_->source.get());
            // On the first column, which the dialog's values are written into first.
            models_->proxy->sort(0, Qt::DescendingOrder);
            models_->navigated = models_->proxy.get();
        }
        models_->testers.push_back(std::make_unique<QAbstractItemModelTester>(
            models_->source.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        if (models_->proxy) {
            models_->testers.push_back(std::make_unique<QAbstractItemModelTester>(
                models_->proxy.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
        if (models_->table != nullptr) {
            models_->adapter = std::make_unique<SqlTableAdapter>(models_->table);
        }
        if (models_->keyed != nullptr) {
            models_->adapter = std::make_unique<KeyedTableAdapter>(models_->keyed);
        }
        reference_->moveTo(0);
    }

    // --- what the walk does ---

    void move()
    {
        const int rows = reference_->rowCount();
        const int now = reference_->currentRow();
        switch (pick(0, 8)) {
        case 8: {
            // Keys while the bar has the focus.
            const int key = pick(0, 3);
            const char* names[] = {"Page Up", "Page Down", "Ctrl+Home", "Ctrl+End"};
            doing_ = QStringLiteral("%1 on the bar").arg(QLatin1String(names[key]));
            QWidget* focused = &form_->button("cmdMove_0");
            focused->setFocus(Qt::TabFocusReason);
            switch (key) {
            case 0:
                QTest::keyClick(focused, Qt::Key_PageUp);
                reference_->moveTo(now - kPageStep);
                break;
            case 1:
                QTest::keyClick(focused, Qt::Key_PageDown);
                reference_->moveTo(now + kPageStep);
                break;
            case 2:
                QTest::keyClick(focused, Qt::Key_Home, Qt::ControlModifier);
                reference_->moveTo(0);
                break;
            default:
                QTest::keyClick(focused, Qt::Key_End, Qt::ControlModifier);
                reference_->moveTo(rows - 1);
                break;
            }
            break;
        }
        case 0:
            doing_ = QStringLiteral("click <<");
            form_->click("cmdMove_0");
            reference_->moveTo(0);
            break;
        case 1:
            doing_ = QStringLiteral("click <");
            form_->click("cmdMove_1");
            reference_->moveTo(now - 1);
            break;
        case 2:
            doing_ = QStringLiteral("click >");
            form_->click("cmdMove_2");
            reference_->moveTo(now + 1);
            break;
        case 3:
            doing_ = QStringLiteral("click >>");
            form_->click("cmdMove_3");
            reference_->moveTo(rows - 1);
            break;
        case 4: {
            const int record = pick(1, rows + 2);
            doing_ = QStringLiteral("type %1 into the jump box, Enter").arg(record);
            form_->jumpByTyping(QString::number(record));
            reference_->moveTo(record - 1);
            break;
        }
        case 5: {
            const int row = pick(0, rows + 1);
            doing_ = QStringLiteral("setCurrentRow(%1)").arg(row);
            form_->navigator->setCurrentRow(row);
            reference_->moveTo(row);
            break;
        }
        case 6: {
            if (rows == 0) {
                return;
            }
            const int row = pick(0, rows - 1);
            doing_ = QStringLiteral("click row %1 in the view").arg(row);
            clickInView(*form_, row);
            reference_->moveTo(row);
            break;
        }
        default: {
            const bool forward = chance(0.5);
            doing_ = forward ? QStringLiteral("toNext()") : QStringLiteral("toPrevious()");
            if (forward) {
                form_->navigator->toNext();
                reference_->moveTo(now + 1);
            } else {
                form_->navigator->toPrevious();
                reference_->moveTo(now - 1);
            }
            break;
        }
        }
    }

    Closing anyClosing() { return static_cast<Closing>(pick(0, 3)); }

    // The dialog shows the model's headers, the current values on an edit, the columns the
    // model does not let edit disabled, and the focus in the first one it does.
    void expectDialog(const DialogSeen& seen, const QStringList& texts, int row)
    {
        QVERIFY2(seen.opened, qPrintable(where()));
        QStringList headers;
        for (int c = 0; c < columns(); ++c) {
            headers << models_->navigated->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(seen.labels, headers);
        QCOMPARE(seen.texts, texts);
        int firstEnabled = -1;
        for (int c = 0; c < columns(); ++c) {
            if (row >= 0) {
                const bool editable =
                    models_->navigated->flags(models_->navigated->index(row, c)).testFlag(Qt::ItemIsEditable);
                QVERIFY2(seen.enabled[c] == editable, qPrintable(where() + QStringLiteral(", column %1").arg(c)));
            }
            if (firstEnabled < 0 && seen.enabled[c]) {
                firstEnabled = c;
            }
        }
        QCOMPARE(seen.focus, QStringLiteral("txtField_%1").arg(firstEnabled));
        QVERIFY2(!seen.stayedOpen, qPrintable(where() + QStringLiteral(": the dialog stayed open")));
    }

    // A deleted record waiting for the save is neither edited nor deleted again: the user is
    // told so, about that record.
    void expectRefused(const QString& what)
    {
        QVERIFY2(form_->log.messages.size() == 1, qPrintable(where() + QStringLiteral(": not told")));
        const MessageLog::Message told = form_->log.messages.front();
        form_->log.messages.clear();
        QVERIFY2(told.text.startsWith(QStringLiteral("Запись № %1 %2").arg(reference_->currentRow() + 1).arg(what)),
                 qPrintable(where() + QStringLiteral(": told \"%1\"").arg(told.text)));
        QCOMPARE(told.title, QStringLiteral("Ошибка!"));
        QCOMPARE(told.style, int(MessageStyle::Exclamation));
    }

    void add()
    {
        const QStringList values = newRecord();
        QMap<int, QString> typed;
        for (int c = 0; c < columns(); ++c) {
            if (c != reference_->keyColumn()) {
                typed.insert(c, values[c]);
            }
        }
        const Closing closing = anyClosing();
        doing_ = QStringLiteral("add %1, closing %2").arg(values.join(u'|')).arg(int(closing));
        reference_->openAdd();
        const DialogSeen seen = driveEntry(*form_, "cmdAdd", typed, closing);
        expectDialog(seen, QStringList(columns(), QString()), -1);
        if (writes(closing)) {
            reference_->add(values);
        }
    }

    void edit()
    {
        const Record* current = reference_->current();
        if (current == nullptr) {
            doing_ = QStringLiteral("click edit with no record");
            const DialogSeen seen = driveEntry(*form_, "cmdEdit", {}, Closing::CancelEscape);
            QVERIFY2(!seen.opened, qPrintable(where()));
            return;
        }
        if (current->removed) {
            doing_ = QStringLiteral("click edit on deleted row %1").arg(reference_->currentRow());
            const DialogSeen seen = driveEntry(*form_, "cmdEdit", {}, Closing::CancelEscape);
            QVERIFY2(!seen.opened, qPrintable(where()));
            expectRefused(QStringLiteral("не изменена!"));
            return;
        }
        QMap<int, QString> typed;
        for (int c = firstValueColumn(); c < columns(); ++c) {
            if (chance(0.5)) {
                typed.insert(c, newValue(c));
            }
        }
        const Closing closing = anyClosing();
        doing_ = QStringLiteral("edit row %1: %2 columns, closing %3")
                     .arg(reference_->currentRow())
                     .arg(typed.size())
                     .arg(int(closing));
        QStringList shown = current->values;
        // The dialog shows the null key of a record not stored as nothing, where a view shows 0.
        if (isSql(backend_) && !shown.isEmpty() && shown[0] == unsavedKey()) {
            shown[0].clear();
        }
        const DialogSeen seen = driveEntry(*form_, "cmdEdit", typed, closing);
        expectDialog(seen, shown, reference_->currentRow());
        if (writes(closing)) {
            reference_->edit(typed);
        }
    }

    void remove()
    {
        const bool yes = chance(0.6);
        doing_ = QStringLiteral("delete row %1, answering %2").arg(reference_->currentRow()).arg(yes ? "Да" : "Нет");
        form_->log.answers.push_back(yes ? MessageResult::Yes : MessageResult::No);
        form_->click("cmdDelete");
        if (reference_->current() == nullptr) {
            QVERIFY2(form_->log.messages.empty(), qPrintable(where() + QStringLiteral(": asked with no record")));
            form_->log.answers.clear();
            return;
        }
        if (reference_->current()->removed) {
            form_->log.answers.clear();
            expectRefused(QStringLiteral("не удалена!"));
            return;
        }
        QVERIFY2(!form_->log.messages.empty(), qPrintable(where() + QStringLiteral(": no question")));
        QCOMPARE(form_->log.messages[0].text, QStringLiteral("Вы хотите удалить текущую запись?"));
        QCOMPARE(form_->log.messages[0].title, QStringLiteral("Удаление"));
        QCOMPARE(form_->log.messages[0].style, int(MessageStyle::QuestionYesNoDefaultNo));
        form_->log.messages.erase(form_->log.messages.begin());
        if (yes && keepsItsLastRecord(backend_) && reference_->rowCount() == 1) {
            expectRefused(QStringLiteral("не удалена!"));
            return;
        }
        QVERIFY2(form_->log.messages.empty(), qPrintable(where() + QStringLiteral(": told more than the question")));
        if (yes) {
            reference_->remove();
        }
    }

    void editInTheView()
    {
        std::vector<int> editable; // a deleted record waiting for the save takes no edits
        for (int r = 0; r < reference_->rowCount(); ++r) {
            if (!reference_->at(r).removed) {
                editable.push_back(r);
            }
        }
        if (editable.empty()) {
            return;
        }
        const int row = editable[pick(0, static_cast<int>(editable.size()) - 1)];
        const int column = firstValueColumn() + pick(0, 1); // the text columns
        const QString text = newValue(column);
        doing_ = QStringLiteral("edit row %1 column %2 in the view: %3").arg(row).arg(column).arg(text);
        reference_->moveTo(row);
        QVERIFY2(editInView(*form_, row, column, text), qPrintable(where() + QStringLiteral(": no editor")));
        reference_->editInView(column, text);
    }

    void setDataInTheView()
    {
        if (reference_->current() == nullptr || reference_->current()->removed) {
            return;
        }
        const int row = reference_->currentRow();
        const int column = firstValueColumn() + pick(0, 1);
        const QString text = newValue(column);
        doing_ =
            QStringLiteral("setData on row %1 column %2 through the view's model: %3").arg(row).arg(column).arg(text);
        QAbstractItemModel& model = *form_->view->model();
        QVERIFY2(model.setData(form_->view->selectionModel()->currentIndex().siblingAtColumn(column), text),
                 qPrintable(where()));
        reference_->setDataInView(column, text);
    }

    void act()
    {
        const int what = pick(0, 99);
        if (what < 5) {
            setDataInTheView();
        } else if (what < 45) {
            move();
        } else if (what < 57) {
            add();
        } else if (what < 69) {
            edit();
        } else if (what < 77) {
            remove();
        } else if (what < 85) {
            editInTheView();
        } else if (what < 93) {
            doing_ = QStringLiteral("submit()");
            QVERIFY2(form_->navigator->submit(), qPrintable(where()));
            reference_->submit();
        } else {
            doing_ = QStringLiteral("revert()");
            form_->navigator->revert();
            reference_->revert();
        }
    }

    // --- what must hold after every step ---

    // The label: the record's number and the count, what waits for a save marked.
    QString expectedLabel() const
    {
        const Record* current = reference_->current();
        if (current == nullptr) {
            return QStringLiteral("Нет записей");
        }
        QString label =
            QStringLiteral("Запись № %1 из %2").arg(reference_->currentRow() + 1).arg(reference_->rowCount());
        if (current->removed) {
            label += QStringLiteral(" (удалена)");
        }
        if (reference_->storing() == Storing::OnSave && reference_->pending()) {
            label += QStringLiteral(" *");
        }
        return label;
    }

    void expectConsistent()
    {
        const QString at = where();
        QAbstractItemModel& model = *models_->navigated;
        // The model's rows, in the order it shows them.
        QStringList shown;
        QStringList expected;
        QVERIFY2(model.rowCount() == reference_->rowCount(), qPrintable(at));
        for (int r = 0; r < reference_->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns(); ++c) {
                cells << model.index(r, c).data().toString();
                if (numberColumn(c)) {
                    const QVariant value = model.index(r, c).data(Qt::EditRole);
                    const int type = value.typeId();
                    QVERIFY2(type == QMetaType::Int || type == QMetaType::LongLong,
                             qPrintable(at + QStringLiteral(": row %1 holds a %2 in its number column")
                                                 .arg(r)
                                                 .arg(QString::fromLatin1(value.typeName()))));
                }
            }
            shown << cells.join(u'|');
            expected << reference_->at(r).values.join(u'|');
            if (models_->adapter) {
                QVERIFY2(models_->adapter->rowState(r) == reference_->stateOf(reference_->at(r)),
                         qPrintable(at + QStringLiteral(": the state of row %1").arg(r)));
            }
        }
        QCOMPARE(shown, expected);
        // The cursor, the bar, the view and the card on one record.
        const int row = reference_->currentRow();
        QCOMPARE(form_->navigator->currentRow(), row);
        QCOMPARE(form_->label().text(), expectedLabel());
        QCOMPARE(form_->view->selectionModel()->currentIndex().row(), row);
        // QSqlTableModel tells no dataChanged when a delete drops a record's edits: a card
        // shows them until it is told of the record again.
        if (const Record* current = reference_->current(); current != nullptr && !current->removed) {
            QStringList card = form_->cardTexts();
            QStringList values = current->values;
            if (isSql(backend_) && current->stored.isEmpty()) {
                // A QDataWidgetMapper leaves a line edit as it was for a null number: the key
                // of a record not stored yet.
                card.removeFirst();
                values.removeFirst();
            }
            QCOMPARE(card, values);
        }
        QCOMPARE(form_->navigator->isDirty(), reference_->pending());
        // The database as another program reads it.
        if (models_->file) {
            QCOMPARE(models_->file->read(QStringLiteral("SELECT id, surname, phone, age FROM contacts ORDER BY id")),
                     reference_->database());
        }
        // Nothing said but what the step asked, and nothing left open.
        for (const MessageLog::Message& message : form_->log.messages) {
            QVERIFY2(false, qPrintable(at + QStringLiteral(": told \"%1\" (%2)").arg(message.text, message.title)));
        }
        QVERIFY2(QApplication::activeModalWidget() == nullptr, qPrintable(at + QStringLiteral(": a window is open")));
    }

    static void reportFatal(QtMsgType type, const QMessageLogContext& context, const QString& text);
    static inline BackendWalkTest* walking_ = nullptr;
    static inline QtMessageHandler previousHandler_ = nullptr;

  private Q_SLOTS:
    void shouldMatchReferenceThroughRandomWalk_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<Engine>("engine"); // of a database's models
        QTest::newRow("RecordTableModel") << Backend::RecordTable << Engine::SQLite;
        QTest::newRow("QStandardItemModel") << Backend::StandardItems << Engine::SQLite;
        QTest::newRow("QSortFilterProxyModel sorting") << Backend::SortedProxy << Engine::SQLite;
        QTest::newRow("QSqlTableModel OnFieldChange") << Backend::SqlOnFieldChange << Engine::SQLite;
        QTest::newRow("QSqlTableModel OnRowChange") << Backend::SqlOnRowChange << Engine::SQLite;
        QTest::newRow("QSqlTableModel OnManualSubmit") << Backend::SqlOnManualSubmit << Engine::SQLite;
        QTest::newRow("KeyedTableModel") << Backend::KeyedTable << Engine::SQLite;
        QTest::newRow("QSqlTableModel OnFieldChange, PostgreSQL") << Backend::SqlOnFieldChange << Engine::PostgreSQL;
        QTest::newRow("QSqlTableModel OnRowChange, PostgreSQL") << Backend::SqlOnRowChange << Engine::PostgreSQL;
        QTest::newRow("QSqlTableModel OnManualSubmit, PostgreSQL") << Backend::SqlOnManualSubmit << Engine::PostgreSQL;
        QTest::newRow("KeyedTableModel, PostgreSQL") << Backend::KeyedTable << Engine::PostgreSQL;
    }

    void shouldMatchReferenceThroughRandomWalk()
    {
        QFETCH(Backend, backend);
        QFETCH(Engine, engine);
        backend_ = backend;
        engine_ = engine;
        int steps = 300;
        if (const QByteArray value = qgetenv("KARDOVIA_MODEL_WALK_STEPS"); !value.isEmpty()) {
            steps = value.toInt();
        }
        if (const QByteArray value = qgetenv("KARDOVIA_MODEL_WALK_SEED"); !value.isEmpty()) {
            seed_ = value.toUInt();
        }
        random_.seed(seed_);
        names_ = 0;
        ages_ = 17;
        step_ = 0;
        doing_ = QStringLiteral("opening");
        sharedTable() = RecordTable{};
        makeModels();
        if (models_->navigated == nullptr) { // skipped without a server, or failed
            models_.reset();
            return;
        }
        form_ = std::make_unique<NavigatorForm>();
        form_->navigator->setPageStep(kPageStep);
        form_->open(models_->navigated, models_->adapter.get());
        walking_ = this;
        previousHandler_ = qInstallMessageHandler(reportFatal);
        auto restore = qScopeGuard([] {
            qInstallMessageHandler(previousHandler_);
            walking_ = nullptr;
        });
        expectConsistent();
        for (step_ = 1; step_ <= steps && !QTest::currentTestFailed(); ++step_) {
            act();
            if (!QTest::currentTestFailed()) {
                expectConsistent();
            }
        }
        if (QTest::currentTestFailed()) {
            qWarning("%s", qPrintable(where()));
            qWarning("the model: %s", qPrintable(contents(*models_->navigated).join(QStringLiteral(" / "))));
            QStringList expected;
            for (int r = 0; r < reference_->rowCount(); ++r) {
                expected << reference_->at(r).values.join(u'|');
            }
            qWarning("the reference: %s; current row %d, label \"%s\"",
                     qPrintable(expected.join(QStringLiteral(" / "))), reference_->currentRow(),
                     qPrintable(expectedLabel()));
            for (const MessageLog::Message& message : form_->log.messages) {
                qWarning("told: %s", qPrintable(message.text));
            }
            if (models_->file) {
                qWarning(
                    "the database: %s",
                    qPrintable(
                        models_->file->read(QStringLiteral("SELECT * FROM contacts")).join(QStringLiteral(" / "))));
            }
        }
        form_.reset();
        models_.reset();
        sharedTable() = RecordTable{};
    }
};

// A fatal message from the model tester ends the program: say first where the walk was.
void BackendWalkTest::reportFatal(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg && walking_ != nullptr) {
        fprintf(stderr, "during %s\n", qPrintable(walking_->where()));
    }
    if (previousHandler_ != nullptr) {
        previousHandler_(type, context, text);
    }
}

QTEST_MAIN(BackendWalkTest)
#include "BackendWalkTest.moc"
