// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

// The inside of a KeyedTableModel: its statements, its windows, its count in the background and
// the change the views are being told of. Reading lives in KeyedTableReading.cpp, changing the
// table in KeyedTableChanges.cpp.

#include "sql/KeyedBackgroundCount_p.h"
#include "sql/KeyedPositionMap_p.h"
#include "sql/KeyedStatements_p.h"
#include "sql/KeyedTableModel.h"
#include "sql/KeyedWindowCache_p.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace kardovia {

struct ForeignChange;

// An error of the model's own, with no driver's behind it.
[[nodiscard]] QSqlError keyedModelError(const QString& text);

// A change the table holds while the views, being told of it, still see the rows as they were:
// the row a view asks for is found at its place in the table.
struct ShownChange {
    enum class Kind { Insert, Remove, Move } kind = Kind::Insert;
    int first = 0;                              // the first row inserted or removed, or the row moved
    int count = 1;                              // the rows inserted or removed
    int to = 0;                                 // where the row moved stands now
    std::vector<std::vector<QVariant>> removed; // the cells of the rows removed, where at hand

    // The table's row of the view's `row`; -1 for a row removed.
    [[nodiscard]] int storedRow(int row) const
    {
        switch (kind) {
        case Kind::Insert: return row < first ? row : row + count;
        case Kind::Remove: return row < first ? row : row >= first + count ? row - count : -1;
        case Kind::Move:
            if (row == first) {
                return to;
            }
            if (first < to && row > first && row <= to) {
                return row - 1;
            }
            if (to < first && row >= to && row < first) {
                return row + 1;
            }
            return row;
        }
        return row;
    }
    [[nodiscard]] int added() const { return kind == Kind::Insert ? count : kind == Kind::Remove ? -count : 0; }
};

class KeyedTableModelPrivate {
  public:
    explicit KeyedTableModelPrivate(KeyedTableModel* model, const QSqlDatabase& connection)
        : q(model), database(connection.isValid() ? connection : QSqlDatabase::database()), prepared(database)
    {
    }

    KeyedTableModel* const q;
    QSqlDatabase database;
    KeyedStatements sql;
    PreparedStatements prepared;

    int windowSize = 128;
    int readSize = 128; // the window size of the rows shown, fixed at select()
    int rows = 0;

    std::map<std::pair<int, int>, QVariant> headers; // (section, role) to value
    QSqlError lastError;
    QVariant lastInsertedKey;
    // The row of the record inserted last, known without a query until the next change.
    QVariant rememberedKey;
    int rememberedRow = -1;

    // Counting in the background: the rows of the first window are shown meanwhile.
    bool countsInBackground = false;
    bool resetting = false; // from before a reset until the views have heard of it
    quint64 selection = 0;  // which select() a count belongs to
    BackgroundCount backgroundCount;

    WindowCache windows;
    std::optional<ShownChange> change;
    // The places of every k-th row, taken in the background after select().
    PositionMap positions;

    // The last long cell read whole, for an editor that asks again.
    struct WholeCell {
        QVariant key;
        int column = -1;
        QVariant value;
    } wholeCell;
    // A failed read of the rows shown is being told.
    bool readFailurePending = false;
    bool readError = false; // a read of the window under way met an error

    [[nodiscard]] int columns() const { return sql.columns(); }
    // The values of a row held: the columns and the texts after them.
    [[nodiscard]] int width() const { return sql.width(); }

    // The row a window holds of the record whose key `names` accepts, and its cells there; -1
    // where no window does.
    struct HeldRow {
        int row = -1;
        const QVariant* cells = nullptr;
    };
    template <class Names> [[nodiscard]] HeldRow heldRow(Names&& names) const
    {
        const int width = this->width();
        for (const Window& window : windows.windows()) {
            for (int at = 0; at < window.rows; ++at) {
                const QVariant* cells = window.cells.data() + static_cast<std::size_t>(at) * width;
                if (names(sql.exact(cells, sql.key))) {
                    return {window.first + at, cells};
                }
            }
        }
        return {};
    }
    // The row a window holds of the record `key` names, exactly as the model holds it.
    [[nodiscard]] HeldRow heldRow(const QVariant& key) const
    {
        return heldRow([&key](const QVariant& held) { return held == key; });
    }
    // Which columns a window keeps whole however long: the key and the sort column, which find
    // rows again.
    [[nodiscard]] std::vector<bool> wholeColumns() const
    {
        std::vector<bool> whole(static_cast<std::size_t>(columns()), false);
        whole[static_cast<std::size_t>(sql.key)] = true;
        if (sql.sortsByColumn()) {
            whole[static_cast<std::size_t>(sql.sortColumn)] = true;
        }
        return whole;
    }
    [[nodiscard]] bool hasTable() const { return sql.hasTable(); }

    // Whether `index` is a cell of this model; asked of every index a view passes, invalid ones
    // among them, so it says nothing when not.
    [[nodiscard]] bool holds(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == q && index.row() < rows && index.column() < columns();
    }
    // The rows of the table the model shows, which the views see once told of a change.
    [[nodiscard]] int storedRows() const { return rows + (change ? change->added() : 0); }

    // The query of `statement` run; null, with lastError saying why, when the database refuses.
    QSqlQuery* run(const Condition& statement) { return prepared.run(statement, lastError); }

    // Reading (KeyedTableReading.cpp).
    [[nodiscard]] std::optional<int> count(const Condition& condition = {});
    // Up to `limit` rows read in `direction` past `from` (from the table's start or end without
    // one), in the order of the model's rows; with a `skip`, that many passed over first.
    [[nodiscard]] std::optional<ReadCells> readRows(const std::optional<Position>& from, Direction direction, int limit,
                                                    int skip = -1);
    // The position of the row `skip` rows past the first row past `from`, reading keys alone.
    [[nodiscard]] std::optional<Position> positionPast(const std::optional<Position>& from, Direction direction,
                                                       int skip);
    // The stored cells of the record `recordKey` names into `cells`, none when there is no such
    // record or the filter does not admit it; false when the database cannot tell.
    [[nodiscard]] bool readRecord(const QVariant& recordKey, std::optional<std::vector<QVariant>>& cells);
    // The cells of the one record `statement` reads into `cells`, none when it reads none; false
    // when the database cannot tell.
    [[nodiscard]] bool readOneRecord(const Condition& statement, std::optional<std::vector<QVariant>>& cells);
    // The cells of the row a view sees at `row`, read with their window when not at hand; null
    // when the database cannot give them.
    const QVariant* cellsOf(int row);
    // The cell's value for `role`, Qt::DisplayRole or Qt::EditRole: a view's cut short where
    // long, and the database's text where the driver's value holds less; an editor's whole.
    // Invalid when the database cannot give it.
    QVariant cell(int row, int column, int role);
    // Reads a window around the table's row `row` from the nearest row whose position is known.
    Window* readWindowOf(int row);
    Window* readWindowAround(int row);
    // The whole value of `column` in the record `recordKey` names, read anew unless it was the
    // last read so.
    QVariant wholeValue(const QVariant& recordKey, int column);
    // Tells of a failed read once the views are done asking (readFailed()).
    void tellReadFailure();
    [[nodiscard]] QVariant keyAt(int row);
    // The row the record with `cells` takes, counting those before it.
    [[nodiscard]] std::optional<int> rowOfCells(const QVariant* cells);

    // Find (KeyedTableFind.cpp): a window of the match at `row`, whose cells `first` holds
    // as read, and the rows after it, unless a window holds the row already.
    void showFrom(int row, const Position& at, ReadCells first);

    // Counting in the background (KeyedTableReading.cpp).
    void startBackgroundCount();
    // The count of select() number `counted`, as the background hands it over.
    void takeBackgroundCount(quint64 counted);
    // Waits for the count, when there is one under way, and shows every row it counted; when
    // the other connection could not count, this one does.
    void finishCount();
    // Drops a count under way, once it is done.
    void dropCount() { backgroundCount.drop(); }

    // The map of places (KeyedTableMapping.cpp).
    static KeyedTableModelPrivate* of(const KeyedTableModel& model) { return model.d.get(); }
    // Takes the places of every k-th row in the background, when the table is large enough and
    // its rows are counted.
    void startPositionMap();
    // The places taken, as the background hands them over.
    void takePositionMap();
    // Waits for the places under way, and takes them into the map when they fit the rows counted.
    void finishPositionMap();
    // A window of the rows [first, end) around `row`, moved within [lowest, highest) where that
    // saves rows passed over, read from a place the map holds fewer than `nearer` rows from it.
    struct MappedRead {
        int first = 0;
        int end = 0;
        Direction direction = Direction::Forward;
        Position from;
        int skip = 0;
    };
    [[nodiscard]] std::optional<MappedRead> mappedRead(int row, int first, int end, int lowest, int highest,
                                                       int nearer);

    // Changes (KeyedTableChanges.cpp).
    [[nodiscard]] bool insertRecords(const QList<QMap<int, QVariant>>& records);
    [[nodiscard]] bool updateRecord(int row, const QMap<int, QVariant>& changes);
    [[nodiscard]] bool removeRecords(int row, int count);
    void forgetRemembered()
    {
        rememberedKey = QVariant();
        rememberedRow = -1;
        wholeCell = {};
    }
    // A reset to `counted` rows and no window, for when the model cannot tell how a change
    // moved its rows.
    void startOver(std::optional<int> counted);

    // Several desks on one table (KeyedTableChanges.cpp): an update and a delete are stored
    // only where the record still holds what this model read of the fields they check (those
    // an update writes, every one a delete removes); where it does not, nothing is written,
    // lastError says why and `conflict` how.

    // A field as this model read it: exact (a time's text on PostgreSQL), or a long cell's start
    // where the window holds it cut short, compared by that start once the record is read.
    struct ReadField {
        FieldCheck check;
        bool cut = false;
    };
    // What the last update or delete that another connection's change stopped found.
    struct StoreConflict {
        QVariant key;
        struct Field {
            int column = -1;
            QVariant read;   // as this model read it
            QVariant stored; // as stored now
            QVariant typed;  // what the update meant to store; invalid for a delete
        };
        std::vector<Field> fields; // empty where the record is gone
        bool deleted = false;
    };
    std::optional<StoreConflict> conflict;
    // Values stored by another connection that the user chose to store over: taken as read for
    // the record's next update or delete while the model still holds `read` for the field.
    struct AcceptedValue {
        QVariant key;
        int column = -1;
        QVariant read;
        QVariant stored;
    };
    std::vector<AcceptedValue> accepted;
    // Off only to measure what the check costs: every update and delete then names its record
    // by the key alone.
    bool checksStores = true;
    // Told when a view's own change (setData(), removeRows() of one row) was refused by another
    // connection's change, `conflict` saying how; `deleting` for the delete. Set by the adapter.
    std::function<void(bool deleting)> viewChangeRefused;
    void tellViewChangeRefused(bool deleting)
    {
        if (conflict && viewChangeRefused) {
            viewChangeRefused(deleting);
        }
    }
    // Takes the values `settled` found stored as read, for the record's next store.
    void acceptStored(const StoreConflict& settled);
    void forgetAccepted(const QVariant& recordKey);
    // The record `recordKey` (exactly as keyOf() gives it) read anew where a window holds it,
    // the views told; false where only select() can show it (gone, filtered out, moved, or the
    // database cannot read it).
    [[nodiscard]] bool readAnew(const QVariant& recordKey);
    // The fields `columns` of the record at `row` (whose key is `recordKey`) as read.
    [[nodiscard]] std::vector<ReadField> readFields(int row, const QVariant& recordKey,
                                                    const std::vector<int>& columns);
    // Runs `checkedStatement` (the check in its WHERE) where no field is cut, and where it finds
    // nothing, or some field is cut, reads the record as stored now: gone or changed, a conflict;
    // holding what was read, `byKey` is run. Inside the caller's transaction.
    [[nodiscard]] bool execChecked(const QVariant& recordKey, const std::vector<ReadField>& read,
                                   const Condition& checkedStatement, const Condition& byKey,
                                   const QMap<int, QVariant>& typed);

    // Following another connection's changes (KeyedTableLive.cpp).
    // Shows `changes`, which another connection stored, as rows changed, inserted, removed or
    // moved where the model can place them: the windows and the places before them stay, those
    // at and after them are mended or dropped. Where the rows counted then tell that they moved
    // otherwise, the model starts over from the count. False, with nothing shown, where only
    // select() can show them: a change that names no key, one whose place the model cannot
    // tell, or a read the database refuses (lastError says why).
    [[nodiscard]] bool followForeignChanges(const QList<ForeignChange>& changes);

  private:
    // Each of these tells the views of a change the table holds already; while they hear of it,
    // `change` finds their rows in the table.
    void removeShownRows(int first, int last);
    void insertShownRows(int first, int count);
    void moveShownRow(int from, int to);
    // Counts the rows after a change of the model's own that should leave `expected`; when
    // someone else changed the table meanwhile, the model starts over from the count.
    void recount(int expected);
    // Runs `work` in a transaction of its own: committed when it succeeds, rolled back when it
    // or the commit fails, with lastError saying why.
    template <class Work> bool inTransaction(Work&& work);
    [[nodiscard]] bool execChange(const Condition& statement, const QString& missing);
};

} // namespace kardovia
