#include "sql/KeyedTableModel.h"

#include <QRunnable>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <optional>
#include <vector>

namespace kardovia {

namespace {

// Which way a query reads, in the order of the model's rows.
enum class Direction { Forward, Backward };

// The place of a row in the order: its sort column's value (when the order has one besides the
// key) and its key.
struct Position {
    QVariant sortValue;
    QVariant key;
};

// A piece of a WHERE clause and the values of its placeholders, in order.
struct Condition {
    QString sql;
    QVariantList values;
};

QSqlError modelError(const QString& text)
{
    return QSqlError(QString(), text, QSqlError::StatementError);
}

// Prepared queries kept per text; reading stops past a few dozen distinct texts (every far
// jump's offset is one), and then they are prepared again as used.
constexpr std::size_t kStatementLimit = 64;

// The rows of a model counted on a connection of the task's own, cloned from the model's
// connection `source`: handed to the model's thread, and to whoever waits for `result`. The
// model waits for the result before it goes, so it is there when the count comes.
class BackgroundCount : public QRunnable {
  public:
    BackgroundCount(QString source, QString connection, QString sql, QVariantList values, KeyedTableModel* model,
                    quint64 selection, std::promise<std::optional<int>> result)
        : source_(std::move(source)), connection_(std::move(connection)), sql_(std::move(sql)),
          values_(std::move(values)), model_(model), selection_(selection), result_(std::move(result))
    {
    }

    void run() override
    {
        std::optional<int> rows;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source_, connection_);
            if (db.open()) {
                QSqlQuery query(db);
                query.setForwardOnly(true);
                query.prepare(sql_);
                for (int i = 0; i < values_.size(); ++i) {
                    query.bindValue(i, values_[i]);
                }
                if (query.exec() && query.next()) {
                    rows = query.value(0).toInt();
                }
            }
        }
        QSqlDatabase::removeDatabase(connection_);
        QMetaObject::invokeMethod(model_, "takeBackgroundCount", Qt::QueuedConnection, Q_ARG(quint64, selection_));
        result_.set_value(rows);
    }

  private:
    QString source_;
    QString connection_;
    QString sql_;
    QVariantList values_;
    KeyedTableModel* model_;
    quint64 selection_;
    std::promise<std::optional<int>> result_;
};

} // namespace

class KeyedTableModelPrivate {
  public:
    explicit KeyedTableModelPrivate(KeyedTableModel* model, const QSqlDatabase& connection)
        : q(model), database(connection.isValid() ? connection : QSqlDatabase::database())
    {
    }

    // A window: the cells of the consecutive rows first .. first + rows - 1, row by row.
    struct Window {
        int first = 0;
        int rows = 0;
        std::vector<QVariant> cells;
        quint64 used = 0;
    };

    // A change the table holds while the views, being told of it, still see the rows as they
    // were: the row a view asks for is found at its place in the table.
    struct Change {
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

    KeyedTableModel* const q;
    QSqlDatabase database;

    QString table;
    QString quotedTable;
    QSqlRecord fields;
    QStringList quotedColumns;
    int key = -1;

    QString filter;
    QVariantList filterValues;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    int windowSize = 128;
    int windowLimit = 8;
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
    bool counting = false;
    bool resetting = false; // from before a reset until the views have heard of it
    quint64 selection = 0;  // which select() a count belongs to
    std::future<std::optional<int>> backgroundCount;

    std::vector<Window> windows; // placed by the table's rows
    std::optional<Change> change;
    quint64 clock = 0;
    std::size_t lastHit = 0;
    std::map<QString, QSqlQuery> statements;

    [[nodiscard]] int columns() const { return fields.count(); }

    // Whether `index` is a cell of this model; asked of every index a view passes, invalid ones
    // among them, so it says nothing when not.
    [[nodiscard]] bool holds(const QModelIndex& index) const
    {
        return index.isValid() && index.model() == q && index.row() < rows && index.column() < columns();
    }
    [[nodiscard]] bool hasTable() const { return key >= 0; }
    // The rows of the table the model shows, which the views see once told of a change.
    [[nodiscard]] int storedRows() const { return rows + (change ? change->added() : 0); }

    // The order is by a column and then the key, or by the key alone.
    [[nodiscard]] bool sortsByColumn() const { return sortColumn >= 0 && sortColumn != key; }

    [[nodiscard]] QString quoted(const QString& name, QSqlDriver::IdentifierType type) const
    {
        QSqlDriver* driver = database.driver();
        return driver->isIdentifierEscaped(name, type) ? name : driver->escapeIdentifier(name, type);
    }

    // Whether NULL sorts after every value, as in PostgreSQL, or before, as in SQLite.
    [[nodiscard]] bool nullsLargest() const
    {
        const QSqlDriver::DbmsType type = database.driver()->dbmsType();
        return type == QSqlDriver::PostgreSQL || type == QSqlDriver::Oracle;
    }

    [[nodiscard]] bool sortValueMayBeNull() const
    {
        return fields.field(sortColumn).requiredStatus() != QSqlField::Required;
    }

    // Whether a read in `direction` goes up the (sort value, key) order.
    [[nodiscard]] bool ascends(Direction direction) const
    {
        return (direction == Direction::Forward) == (sortOrder == Qt::AscendingOrder);
    }

    [[nodiscard]] QString orderColumns() const
    {
        const QString quotedKey = quotedColumns[key];
        return sortsByColumn() ? quotedColumns[sortColumn] + QStringLiteral(", ") + quotedKey : quotedKey;
    }

    [[nodiscard]] QString orderBy(Direction direction) const
    {
        const QString way = ascends(direction) ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
        QString order = QStringLiteral(" ORDER BY ");
        if (sortsByColumn()) {
            order += quotedColumns[sortColumn] + way + QStringLiteral(", ");
        }
        return order + quotedColumns[key] + way;
    }

    // The rows that lie past `at` reading in `direction`.
    [[nodiscard]] Condition beyond(const Position& at, Direction direction) const
    {
        const bool up = ascends(direction);
        const QString comparison = up ? QStringLiteral(" > ") : QStringLiteral(" < ");
        const QString quotedKey = quotedColumns[key];
        if (!sortsByColumn()) {
            return {quotedKey + comparison + QStringLiteral("?"), {at.key}};
        }
        const QString column = quotedColumns[sortColumn];
        // NULLs sort together at one end, and a row-value comparison with a NULL is never true:
        // they take a clause of their own.
        if (!at.sortValue.isNull()) {
            QString sql = QStringLiteral("(%1, %2)%3(?, ?)").arg(column, quotedKey, comparison);
            if (sortValueMayBeNull() && nullsLargest() == up) {
                sql = QStringLiteral("(%1 OR %2 IS NULL)").arg(sql, column);
            }
            return {sql, {at.sortValue, at.key}};
        }
        QString sql = QStringLiteral("(%1 IS NULL AND %2%3?)").arg(column, quotedKey, comparison);
        if (nullsLargest() != up) {
            sql = QStringLiteral("(%1 OR %2 IS NOT NULL)").arg(sql, column);
        }
        return {sql, {at.key}};
    }

    // " WHERE filter AND condition" with its values, or nothing when neither is there.
    [[nodiscard]] Condition where(const Condition& condition = {}) const
    {
        QStringList parts;
        QVariantList values;
        if (!filter.isEmpty()) {
            parts << QLatin1Char('(') + filter + QLatin1Char(')');
            values = filterValues;
        }
        if (!condition.sql.isEmpty()) {
            parts << condition.sql;
            values += condition.values;
        }
        return {parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")), values};
    }

    [[nodiscard]] QString selectColumns() const
    {
        return QStringLiteral("SELECT ") + quotedColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
               quotedTable;
    }

    // The query of `sql`, prepared the first time, run with `values`; null when the database
    // refuses. Whoever runs it finishes it once read, so that no result stays open.
    QSqlQuery* run(const QString& sql, const QVariantList& values)
    {
        auto found = statements.find(sql);
        if (found == statements.end()) {
            if (statements.size() >= kStatementLimit) {
                statements.clear();
            }
            QSqlQuery query(database);
            query.setForwardOnly(true);
            if (!query.prepare(sql)) {
                lastError = query.lastError();
                return nullptr;
            }
            found = statements.emplace(sql, std::move(query)).first;
        }
        QSqlQuery& query = found->second;
        for (int i = 0; i < values.size(); ++i) {
            query.bindValue(i, values[i]);
        }
        if (!query.exec()) {
            lastError = query.lastError();
            query.finish();
            return nullptr;
        }
        return &query;
    }

    [[nodiscard]] std::optional<int> count(const Condition& condition = {})
    {
        const Condition clause = where(condition);
        QSqlQuery* query = run(QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable + clause.sql, clause.values);
        if (query == nullptr) {
            return std::nullopt;
        }
        std::optional<int> counted;
        if (query->next()) {
            counted = query->value(0).toInt();
        } else {
            lastError = query->lastError();
        }
        query->finish();
        return counted;
    }

    // Up to `limit` rows read in `direction` past `from` (from the table's start or end without
    // one), in the order of the model's rows.
    [[nodiscard]] std::optional<std::vector<QVariant>> readRows(const std::optional<Position>& from,
                                                                Direction direction, int limit)
    {
        const Condition clause = where(from ? beyond(*from, direction) : Condition{});
        QSqlQuery* query =
            run(selectColumns() + clause.sql + orderBy(direction) + QStringLiteral(" LIMIT ") + QString::number(limit),
                clause.values);
        if (query == nullptr) {
            return std::nullopt;
        }
        const int width = columns();
        std::vector<QVariant> cells;
        cells.reserve(static_cast<std::size_t>(limit) * width);
        while (query->next()) {
            for (int column = 0; column < width; ++column) {
                cells.push_back(query->value(column));
            }
        }
        const QSqlError error = query->lastError();
        query->finish();
        if (error.isValid()) {
            lastError = error;
            return std::nullopt;
        }
        if (direction == Direction::Backward) {
            // Read backwards, the rows came last first; the cells of each row stay in order.
            for (std::size_t low = 0, high = cells.size() / width; low + 1 < high; ++low, --high) {
                std::swap_ranges(cells.begin() + low * width, cells.begin() + (low + 1) * width,
                                 cells.begin() + (high - 1) * width);
            }
        }
        return cells;
    }

    // The position of the row `skip` rows past the first row past `from`, reading keys alone.
    [[nodiscard]] std::optional<Position> positionPast(const std::optional<Position>& from, Direction direction,
                                                       int skip)
    {
        const Condition clause = where(from ? beyond(*from, direction) : Condition{});
        QSqlQuery* query =
            run(QStringLiteral("SELECT ") + orderColumns() + QStringLiteral(" FROM ") + quotedTable + clause.sql +
                    orderBy(direction) + QStringLiteral(" LIMIT 1 OFFSET ") + QString::number(skip),
                clause.values);
        if (query == nullptr) {
            return std::nullopt;
        }
        std::optional<Position> found;
        if (query->next()) {
            found = sortsByColumn() ? Position{query->value(0), query->value(1)} : Position{{}, query->value(0)};
        } else if (query->lastError().isValid()) {
            lastError = query->lastError();
        }
        query->finish();
        return found;
    }

    // The stored cells of the record `recordKey` names into `cells`, none when there is no such
    // record or the filter does not admit it; false when the database cannot tell.
    [[nodiscard]] bool readRecord(const QVariant& recordKey, std::optional<std::vector<QVariant>>& cells)
    {
        cells.reset();
        const Condition clause = where({quotedColumns[key] + QStringLiteral(" = ?"), {recordKey}});
        QSqlQuery* query = run(selectColumns() + clause.sql, clause.values);
        if (query == nullptr) {
            return false;
        }
        if (query->next()) {
            cells.emplace();
            for (int column = 0; column < columns(); ++column) {
                cells->push_back(query->value(column));
            }
        }
        const QSqlError error = query->lastError();
        query->finish();
        if (error.isValid()) {
            lastError = error;
            return false;
        }
        return true;
    }

    [[nodiscard]] Position positionOf(const QVariant* cells) const
    {
        return {sortsByColumn() ? cells[sortColumn] : QVariant(), cells[key]};
    }

    [[nodiscard]] Position positionOf(const Window& window, int row) const
    {
        return positionOf(window.cells.data() + static_cast<std::size_t>(row - window.first) * columns());
    }

    // The cells of the row a view sees at `row`, read with their window when not at hand; null
    // when the database cannot give them.
    const QVariant* cellsOf(int row)
    {
        if (row < 0 || row >= rows) {
            return nullptr;
        }
        int stored = row;
        if (change) {
            stored = change->storedRow(row);
            if (stored < 0) {
                const std::vector<QVariant>& removed = change->removed[static_cast<std::size_t>(row - change->first)];
                return removed.empty() ? nullptr : removed.data();
            }
        }
        Window* window = windowHolding(stored);
        if (window == nullptr) {
            window = readWindowOf(stored);
        }
        return window ? window->cells.data() + static_cast<std::size_t>(stored - window->first) * columns() : nullptr;
    }

    // The window at hand that holds the table's row `stored`, or null.
    Window* windowHolding(int stored)
    {
        if (lastHit < windows.size()) {
            Window& hit = windows[lastHit];
            if (stored >= hit.first && stored < hit.first + hit.rows) {
                hit.used = ++clock;
                return &hit;
            }
        }
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (stored >= windows[i].first && stored < windows[i].first + windows[i].rows) {
                lastHit = i;
                windows[i].used = ++clock;
                return &windows[i];
            }
        }
        return nullptr;
    }

    // Reads a window around `row` from the nearest row whose position is known: the table's
    // ends and the edges of the windows at hand. A row next to a window or an end takes one
    // read; any other the offset from the nearer of its neighbours, over keys alone, first.
    Window* readWindowOf(int row)
    {
        int previousEnd = 0; // the end of the window that ends last before `row`, or the start
        const Window* previous = nullptr;
        int nextStart = storedRows(); // the start of the window that starts first after `row`, or the end
        const Window* next = nullptr;
        for (const Window& window : windows) {
            const int end = window.first + window.rows;
            if (end <= row && end > previousEnd) {
                previousEnd = end;
                previous = &window;
            }
            if (window.first > row && window.first < nextStart) {
                nextStart = window.first;
                next = &window;
            }
        }
        const std::optional<Position> afterPrevious =
            previous ? std::optional(positionOf(*previous, previousEnd - 1)) : std::nullopt;
        const std::optional<Position> beforeNext = next ? std::optional(positionOf(*next, nextStart)) : std::nullopt;

        // While the rows are counted in the background, the table's end is not known yet.
        const bool endKnown = next != nullptr || !counting;
        const int size = readSize;
        int first = 0;
        int end = 0;
        Direction direction = Direction::Forward;
        std::optional<Position> from;
        if (row - previousEnd < size) {
            first = previousEnd;
            end = std::min(previousEnd + size, nextStart);
            from = afterPrevious;
        } else if (nextStart - 1 - row < size && endKnown) {
            end = nextStart;
            first = std::max(nextStart - size, previousEnd);
            direction = Direction::Backward;
            from = beforeNext;
        } else {
            end = std::min(nextStart, std::max(previousEnd, row - size / 2) + size);
            first = std::max(previousEnd, end - size);
            const int skipForward = first - previousEnd;
            const int skipBackward = nextStart - end;
            // The window continues from the row before its first, or back from the row after its
            // last: the one of those two nearer to a known position, found by its offset.
            if (skipForward <= skipBackward || !endKnown) {
                from = positionPast(afterPrevious, Direction::Forward, skipForward - 1);
            } else {
                direction = Direction::Backward;
                from = positionPast(beforeNext, Direction::Backward, skipBackward - 1);
            }
            if (!from) {
                return nullptr;
            }
        }
        std::optional<std::vector<QVariant>> cells = readRows(from, direction, end - first);
        if (!cells || cells->empty()) {
            return nullptr;
        }
        Window window;
        window.rows = static_cast<int>(cells->size()) / columns();
        // A read that found fewer rows than counted (the table changed under the model) holds
        // those next to where it started.
        window.first = direction == Direction::Forward ? first : end - window.rows;
        window.cells = std::move(*cells);
        window.used = ++clock;
        windows.push_back(std::move(window));
        while (static_cast<int>(windows.size()) > std::max(windowLimit, 1)) {
            const auto oldest = std::min_element(windows.begin(), windows.end() - 1,
                                                 [](const Window& a, const Window& b) { return a.used < b.used; });
            windows.erase(oldest);
        }
        lastHit = windows.size() - 1;
        Window& read = windows.back();
        return row >= read.first && row < read.first + read.rows ? &read : nullptr;
    }

    [[nodiscard]] QVariant keyAt(int row)
    {
        const QVariant* cells = cellsOf(row);
        return cells ? cells[key] : QVariant();
    }

    // The row the record with `cells` takes, counting those before it.
    [[nodiscard]] std::optional<int> rowOfCells(const QVariant* cells)
    {
        return count(beyond(positionOf(cells), Direction::Backward));
    }

    void forgetRemembered()
    {
        rememberedKey = QVariant();
        rememberedRow = -1;
    }

    // The windows after rows first .. last left the table.
    void removeFromWindows(int first, int last)
    {
        const int removed = last - first + 1;
        std::erase_if(windows, [&](const Window& w) { return w.first <= last && w.first + w.rows > first; });
        for (Window& window : windows) {
            if (window.first > last) {
                window.first -= removed;
            }
        }
        lastHit = 0;
    }

    // The windows after `count` rows came into the table at `first`.
    void insertIntoWindows(int first, int count)
    {
        std::erase_if(windows, [&](const Window& w) { return w.first < first && w.first + w.rows > first; });
        for (Window& window : windows) {
            if (window.first >= first) {
                window.first += count;
            }
        }
        lastHit = 0;
    }

    // Each of these tells the views of a change the table holds already; while they hear of it,
    // `change` finds their rows in the table.
    void removeShownRows(int first, int last)
    {
        Change removal{Change::Kind::Remove, first, last - first + 1, 0, {}};
        for (int row = first; row <= last; ++row) {
            const Window* window = windowHolding(row);
            removal.removed.emplace_back();
            if (window != nullptr) {
                const auto cells = window->cells.begin() + static_cast<std::ptrdiff_t>(row - window->first) * columns();
                removal.removed.back().assign(cells, cells + columns());
            }
        }
        removeFromWindows(first, last);
        change = std::move(removal);
        q->beginRemoveRows(QModelIndex(), first, last);
        rows -= last - first + 1;
        change.reset();
        q->endRemoveRows();
    }

    void insertShownRows(int first, int count)
    {
        insertIntoWindows(first, count);
        change = Change{Change::Kind::Insert, first, count, 0, {}};
        q->beginInsertRows(QModelIndex(), first, first + count - 1);
        rows += count;
        change.reset();
        q->endInsertRows();
    }

    void moveShownRow(int from, int to)
    {
        std::erase_if(windows, [&](const Window& w) {
            return w.first <= std::max(from, to) && w.first + w.rows > std::min(from, to);
        });
        lastHit = 0;
        change = Change{Change::Kind::Move, from, 1, to, {}};
        q->beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        change.reset();
        q->endMoveRows();
    }

    // Counts the rows after a change of the model's own that should leave `expected`; when
    // someone else changed the table meanwhile, the model starts over from the count.
    void recount(int expected)
    {
        const std::optional<int> counted = count();
        if (!counted || *counted != expected) {
            startOver(counted);
        }
    }

    // A reset to `counted` rows and no window, for when the model cannot tell how a change
    // moved its rows.
    void startOver(std::optional<int> counted)
    {
        q->beginResetModel();
        resetting = true;
        windows.clear();
        forgetRemembered();
        rows = counted.value_or(0);
        q->endResetModel();
        resetting = false;
    }

    // Runs `work` in a transaction of its own: committed when it succeeds, rolled back when it
    // or the commit fails, with lastError saying why.
    template <class Work> bool inTransaction(Work&& work)
    {
        if (!database.transaction()) {
            lastError = database.lastError();
            return false;
        }
        if (!work()) {
            database.rollback();
            return false;
        }
        if (!database.commit()) {
            lastError = database.lastError();
            database.rollback();
            return false;
        }
        return true;
    }

    [[nodiscard]] bool execChange(const QString& sql, const QVariantList& values, const QString& missing)
    {
        QSqlQuery* query = run(sql, values);
        if (query == nullptr) {
            return false;
        }
        const int affected = query->numRowsAffected();
        query->finish();
        if (affected != 1) {
            lastError = modelError(missing);
            return false;
        }
        return true;
    }

    // Counts on a connection of its own in another thread, a clone of the model's, and hands
    // the count to the model's thread; the model takes it there unless it took it before.
    void startBackgroundCount()
    {
        const Condition clause = where();
        static std::atomic<int> made{0};
        std::promise<std::optional<int>> result;
        backgroundCount = result.get_future();
        counting = true;
        QThreadPool::globalInstance()->start(
            new BackgroundCount(database.connectionName(), QStringLiteral("kardovia-count-%1").arg(++made),
                                QStringLiteral("SELECT COUNT(*) FROM ") + quotedTable + clause.sql, clause.values, q,
                                selection, std::move(result)));
    }

    // The count of select() number `counted`, as the background hands it over.
    void takeBackgroundCount(quint64 counted)
    {
        if (counting && counted == selection) {
            finishCount();
        }
    }

    // Waits for the count, when there is one under way, and shows every row it counted; when
    // the other connection could not count, this one does.
    void finishCount()
    {
        if (!counting) {
            return;
        }
        counting = false;
        std::optional<int> total = backgroundCount.get();
        if (!total) {
            total = count();
        }
        if (!total || *total < rows) {
            startOver(total);
        } else if (*total > rows) {
            q->beginInsertRows(QModelIndex(), rows, *total - 1);
            rows = *total;
            q->endInsertRows();
        }
    }

    // Drops a count under way, once it is done.
    void dropCount()
    {
        counting = false;
        if (backgroundCount.valid()) {
            backgroundCount.wait();
            backgroundCount = {};
        }
    }

    [[nodiscard]] bool insertRecords(const QList<QMap<int, QVariant>>& records);
    [[nodiscard]] bool updateRecord(int row, const QMap<int, QVariant>& changes);
    [[nodiscard]] bool removeRecords(int row, int count);
};

bool KeyedTableModelPrivate::insertRecords(const QList<QMap<int, QVariant>>& records)
{
    finishCount();
    if (!hasTable()) {
        lastError = modelError(QStringLiteral("No table is set"));
        return false;
    }
    QVariantList keys;
    const bool stored = inTransaction([&] {
        for (const QMap<int, QVariant>& values : records) {
            QStringList names;
            QStringList marks;
            QVariantList bound;
            for (auto value = values.begin(); value != values.end(); ++value) {
                if (value.key() < 0 || value.key() >= columns()) {
                    lastError = modelError(QStringLiteral("No column %1").arg(value.key()));
                    return false;
                }
                names << quotedColumns[value.key()];
                marks << QStringLiteral("?");
                bound << value.value();
            }
            const QString sql =
                QStringLiteral("INSERT INTO ") + quotedTable +
                (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                 : QStringLiteral(" (%1) VALUES (%2)")
                                       .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))) +
                QStringLiteral(" RETURNING ") + quotedColumns[key];
            QSqlQuery* query = run(sql, bound);
            if (query == nullptr) {
                return false;
            }
            const bool returned = query->next();
            if (returned) {
                keys << query->value(0);
            } else {
                lastError = query->lastError().isValid()
                                ? query->lastError()
                                : modelError(QStringLiteral("The new record's key is unknown"));
            }
            query->finish();
            if (!returned) {
                return false;
            }
        }
        return true;
    });
    if (!stored) {
        return false;
    }
    lastInsertedKey = keys.last();
    forgetRemembered();

    // Each new record the filter admits takes its place, counted from the end, where a growing
    // key puts it.
    const std::optional<int> total = count();
    std::vector<std::pair<int, QVariant>> shown; // row and key
    bool placed = total.has_value();
    for (const QVariant& newKey : keys) {
        std::optional<std::vector<QVariant>> cells;
        placed = placed && readRecord(newKey, cells);
        if (!placed || !cells) {
            continue;
        }
        const std::optional<int> after = count(beyond(positionOf(cells->data()), Direction::Forward));
        placed = after.has_value();
        if (placed) {
            shown.emplace_back(*total - 1 - *after, newKey);
        }
    }
    if (!placed || *total != rows + static_cast<int>(shown.size())) {
        startOver(total);
        return true;
    }
    if (shown.empty()) {
        return true;
    }
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (shown.back().first - shown.front().first + 1 != static_cast<int>(shown.size())) {
        // Records that keys scatter over the table: the views start over.
        startOver(total);
        return true;
    }
    insertShownRows(shown.front().first, static_cast<int>(shown.size()));
    for (const auto& [row, newKey] : shown) {
        if (newKey == lastInsertedKey) {
            rememberedKey = newKey;
            rememberedRow = row;
        }
    }
    return true;
}

bool KeyedTableModelPrivate::updateRecord(int row, const QMap<int, QVariant>& changes)
{
    finishCount();
    if (changes.isEmpty()) {
        return true;
    }
    QStringList assignments;
    QVariantList values;
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.key() < 0 || change.key() >= columns()) {
            lastError = modelError(QStringLiteral("No column %1").arg(change.key()));
            return false;
        }
        if (change.key() == key) {
            lastError = modelError(QStringLiteral("The key column %1 is not editable").arg(fields.fieldName(key)));
            return false;
        }
        assignments << quotedColumns[change.key()] + QStringLiteral(" = ?");
        values << change.value();
    }
    const QVariant recordKey = keyAt(row);
    if (!recordKey.isValid()) {
        if (!lastError.isValid()) {
            lastError = modelError(QStringLiteral("No row %1").arg(row));
        }
        return false;
    }
    values << recordKey;
    const QString sql = QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" SET ") +
                        assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + quotedColumns[key] +
                        QStringLiteral(" = ?");
    if (!inTransaction([&] { return execChange(sql, values, QStringLiteral("The record is no longer stored")); })) {
        return false;
    }

    // The record as stored now: it may have left the filter, or moved in the order.
    std::optional<std::vector<QVariant>> cells;
    if (!readRecord(recordKey, cells)) {
        startOver(count());
        return true;
    }
    if (!cells) {
        forgetRemembered();
        removeShownRows(row, row);
        recount(rows);
        return true;
    }
    int now = row;
    if (sortsByColumn() && changes.contains(sortColumn)) {
        const std::optional<int> counted = rowOfCells(cells->data());
        if (!counted) {
            startOver(count());
            return true;
        }
        now = *counted;
        if (now != row) {
            forgetRemembered();
            moveShownRow(row, now);
        }
    }
    for (Window& window : windows) {
        if (now >= window.first && now < window.first + window.rows) {
            std::copy(cells->begin(), cells->end(),
                      window.cells.begin() + static_cast<std::ptrdiff_t>(now - window.first) * columns());
        }
    }
    emit q->dataChanged(q->index(now, 0), q->index(now, columns() - 1));
    return true;
}

bool KeyedTableModelPrivate::removeRecords(int row, int count)
{
    finishCount();
    QVariantList keys;
    for (int r = row; r < row + count; ++r) {
        keys << keyAt(r);
        if (!keys.last().isValid()) {
            return false;
        }
    }
    const QString sql = QStringLiteral("DELETE FROM ") + quotedTable + QStringLiteral(" WHERE ") + quotedColumns[key] +
                        QStringLiteral(" = ?");
    const bool removed = inTransaction([&] {
        return std::all_of(keys.begin(), keys.end(), [&](const QVariant& recordKey) {
            return execChange(sql, {recordKey}, QStringLiteral("The record is no longer stored"));
        });
    });
    if (!removed) {
        return false;
    }
    forgetRemembered();
    removeShownRows(row, row + count - 1);
    recount(rows);
    return true;
}

KeyedTableModel::KeyedTableModel(QObject* parent, const QSqlDatabase& database)
    : QAbstractTableModel(parent), d(std::make_unique<KeyedTableModelPrivate>(this, database))
{
}

KeyedTableModel::~KeyedTableModel()
{
    d->dropCount();
}

void KeyedTableModel::takeBackgroundCount(quint64 selection)
{
    d->takeBackgroundCount(selection);
}

QSqlDatabase KeyedTableModel::database() const
{
    return d->database;
}

bool KeyedTableModel::setTable(const QString& table, const QString& keyColumn)
{
    beginResetModel();
    d->resetting = true;
    d->dropCount();
    d->windows.clear();
    d->statements.clear();
    d->forgetRemembered();
    d->rows = 0;
    d->table = table;
    d->filter.clear();
    d->filterValues.clear();
    d->sortColumn = -1;
    d->sortOrder = Qt::AscendingOrder;
    d->key = -1;
    d->headers.clear();
    d->fields = d->database.record(table);
    d->quotedColumns.clear();
    bool found = false;
    if (d->fields.isEmpty()) {
        d->lastError = d->database.lastError().isValid()
                           ? d->database.lastError()
                           : modelError(QStringLiteral("Unable to find table %1").arg(table));
    } else {
        QString keyName = keyColumn;
        if (keyName.isEmpty()) {
            const QSqlIndex primary = d->database.primaryIndex(table);
            if (primary.count() == 1) {
                keyName = primary.fieldName(0);
            }
        }
        d->key = keyName.isEmpty() ? -1 : d->fields.indexOf(keyName);
        if (d->key < 0) {
            d->lastError =
                modelError(keyColumn.isEmpty() ? QStringLiteral("Table %1 has no primary key of one column").arg(table)
                                               : QStringLiteral("Table %1 has no column %2").arg(table, keyColumn));
        } else {
            d->quotedTable = d->quoted(table, QSqlDriver::TableName);
            for (int column = 0; column < d->fields.count(); ++column) {
                d->quotedColumns << d->quoted(d->fields.fieldName(column), QSqlDriver::FieldName);
            }
            found = true;
        }
    }
    if (!found) {
        d->fields.clear();
    }
    endResetModel();
    d->resetting = false;
    return found;
}

QString KeyedTableModel::tableName() const
{
    return d->table;
}

int KeyedTableModel::keyColumn() const
{
    return d->key;
}

QSqlRecord KeyedTableModel::record() const
{
    return d->fields;
}

void KeyedTableModel::setFilter(const QString& condition, const QVariantList& values)
{
    d->filter = condition;
    d->filterValues = values;
}

QString KeyedTableModel::filter() const
{
    return d->filter;
}

QVariantList KeyedTableModel::filterValues() const
{
    return d->filterValues;
}

void KeyedTableModel::setSort(int column, Qt::SortOrder order)
{
    d->sortColumn = column >= 0 && column < d->columns() ? column : -1;
    d->sortOrder = order;
}

int KeyedTableModel::sortColumn() const
{
    return d->sortColumn;
}

Qt::SortOrder KeyedTableModel::sortOrder() const
{
    return d->sortOrder;
}

void KeyedTableModel::sort(int column, Qt::SortOrder order)
{
    setSort(column, order);
    select();
}

bool KeyedTableModel::select()
{
    beginResetModel();
    d->resetting = true;
    d->windows.clear();
    // Prepared anew: a connection opened again has lost what the old one prepared.
    d->statements.clear();
    d->forgetRemembered();
    d->readSize = std::max(d->windowSize, 1);
    d->rows = 0;
    d->dropCount();
    ++d->selection;
    bool counted = false;
    if (!d->hasTable()) {
        d->lastError = modelError(QStringLiteral("No table is set"));
    } else if (d->countsInBackground) {
        // The first window now; the rows after it once counted.
        if (std::optional<std::vector<QVariant>> cells = d->readRows(std::nullopt, Direction::Forward, d->readSize)) {
            const int read = static_cast<int>(cells->size()) / d->columns();
            if (read > 0) {
                d->windows.push_back({0, read, std::move(*cells), ++d->clock});
            }
            d->rows = read;
            counted = true;
            if (read == d->readSize) {
                d->startBackgroundCount();
            }
        }
    } else if (const std::optional<int> rows = d->count()) {
        d->rows = *rows;
        counted = true;
    }
    endResetModel();
    d->resetting = false;
    return counted;
}

void KeyedTableModel::setCountInBackground(bool background)
{
    d->countsInBackground = background;
}

bool KeyedTableModel::countsInBackground() const
{
    return d->countsInBackground;
}

bool KeyedTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && d->counting;
}

void KeyedTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid()) {
        return;
    }
    if (d->resetting) {
        // A view that fetches as it hears of the reset hears of the rows once it is done.
        QMetaObject::invokeMethod(
            this, [this] { d->finishCount(); }, Qt::QueuedConnection);
        return;
    }
    d->finishCount();
}

void KeyedTableModel::setWindowSize(int rows)
{
    d->windowSize = std::max(rows, 1);
}

int KeyedTableModel::windowSize() const
{
    return d->windowSize;
}

void KeyedTableModel::setWindowLimit(int windows)
{
    d->windowLimit = std::max(windows, 1);
}

int KeyedTableModel::windowLimit() const
{
    return d->windowLimit;
}

QVariant KeyedTableModel::keyOf(int row) const
{
    return d->keyAt(row);
}

int KeyedTableModel::rowOf(const QVariant& key) const
{
    if (!d->hasTable() || !key.isValid() || key.isNull()) {
        return -1;
    }
    d->finishCount();
    if (d->rememberedRow >= 0 && d->rememberedKey == key) {
        return d->rememberedRow;
    }
    const int width = d->columns();
    for (const KeyedTableModelPrivate::Window& window : d->windows) {
        for (int row = 0; row < window.rows; ++row) {
            if (window.cells[static_cast<std::size_t>(row) * width + d->key] == key) {
                return window.first + row;
            }
        }
    }
    std::optional<std::vector<QVariant>> cells;
    if (!d->readRecord(key, cells) || !cells) {
        return -1;
    }
    return d->rowOfCells(cells->data()).value_or(-1);
}

bool KeyedTableModel::insertRecord(const QMap<int, QVariant>& values)
{
    return d->insertRecords({values});
}

bool KeyedTableModel::updateRecord(int row, const QMap<int, QVariant>& changes)
{
    return d->updateRecord(row, changes);
}

QVariant KeyedTableModel::lastInsertedKey() const
{
    return d->lastInsertedKey;
}

QSqlError KeyedTableModel::lastError() const
{
    return d->lastError;
}

int KeyedTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->rows;
}

int KeyedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : d->columns();
}

QVariant KeyedTableModel::data(const QModelIndex& index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !d->holds(index)) {
        return {};
    }
    const QVariant* cells = d->cellsOf(index.row());
    return cells ? cells[index.column()] : QVariant();
}

QVariant KeyedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= d->columns()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    auto given = d->headers.find({section, role});
    if (given == d->headers.end() && role == Qt::DisplayRole) {
        given = d->headers.find({section, Qt::EditRole});
    }
    if (given != d->headers.end()) {
        return given->second;
    }
    return role == Qt::DisplayRole ? QVariant(d->fields.fieldName(section)) : QVariant();
}

bool KeyedTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= d->columns()) {
        return false;
    }
    d->headers[{section, role}] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags KeyedTableModel::flags(const QModelIndex& index) const
{
    if (!d->holds(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() != d->key) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool KeyedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !d->holds(index)) {
        return false;
    }
    return d->updateRecord(index.row(), {{index.column(), value}});
}

bool KeyedTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row > d->rows) {
        return false;
    }
    return d->insertRecords(QList<QMap<int, QVariant>>(count));
}

bool KeyedTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count < 1 || row < 0 || row + count > d->rows || !d->hasTable()) {
        return false;
    }
    return d->removeRecords(row, count);
}

} // namespace kardovia
