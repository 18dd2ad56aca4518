// How a KeyedTableModel reads its rows: counted, a window at a time from the nearest row whose
// place in the order is known, and counted in the background while the first window shows.
#include "sql/KeyedTableModel_p.h"

#include <algorithm>

namespace kardovia {

std::optional<int> KeyedTableModelPrivate::count(const Condition& condition)
{
    QSqlQuery* query = run(sql.count(condition));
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

std::optional<ReadCells> KeyedTableModelPrivate::readRows(const std::optional<Position>& from, Direction direction,
                                                          int limit, int skip)
{
    QSqlQuery* query = run(sql.rows(from ? &*from : nullptr, direction, limit, skip));
    if (query == nullptr) {
        readError = true;
        return std::nullopt;
    }
    const int width = this->width();
    const std::vector<bool> whole = wholeColumns();
    ReadCells read;
    read.cells.reserve(static_cast<std::size_t>(limit) * width);
    while (query->next()) {
        const std::size_t begin = read.cells.size();
        for (int column = 0; column < width; ++column) {
            read.cells.push_back(query->value(column));
        }
        sql.normalize(&read.cells[begin]);
        read.cutRow(begin, width, whole);
    }
    const QSqlError error = query->lastError();
    query->finish();
    if (error.isValid()) {
        lastError = error;
        readError = true;
        return std::nullopt;
    }
    if (direction == Direction::Backward) {
        // Read backwards, the rows came last first.
        read.reverseRows(width);
    }
    return read;
}

std::optional<Position> KeyedTableModelPrivate::positionPast(const std::optional<Position>& from, Direction direction,
                                                             int skip)
{
    QSqlQuery* query = run(sql.positionPast(from ? &*from : nullptr, direction, skip));
    if (query == nullptr) {
        readError = true;
        return std::nullopt;
    }
    std::optional<Position> found;
    if (query->next()) {
        found = sql.sortsByColumn() ? Position{query->value(0), query->value(1)} : Position{{}, query->value(0)};
    } else if (query->lastError().isValid()) {
        lastError = query->lastError();
        readError = true;
    }
    query->finish();
    return found;
}

bool KeyedTableModelPrivate::readRecord(const QVariant& recordKey, std::optional<std::vector<QVariant>>& cells)
{
    return readOneRecord(sql.record(recordKey), cells);
}

bool KeyedTableModelPrivate::readOneRecord(const Condition& statement, std::optional<std::vector<QVariant>>& cells)
{
    cells.reset();
    QSqlQuery* query = run(statement);
    if (query == nullptr) {
        return false;
    }
    if (query->next()) {
        cells.emplace();
        for (int column = 0; column < width(); ++column) {
            cells->push_back(query->value(column));
        }
        sql.normalize(cells->data());
        // Read to its end, so that nothing of it waits on the connection: a notification that
        // came after it would wait behind it.
        while (query->next()) {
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

const QVariant* KeyedTableModelPrivate::cellsOf(int row)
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
    Window* window = windows.holding(stored);
    if (window == nullptr) {
        window = readWindowOf(stored);
    }
    return window ? window->cellsOf(stored, width()) : nullptr;
}

QVariant KeyedTableModelPrivate::cell(int row, int column, int role)
{
    if (row < 0 || row >= rows) {
        return {};
    }
    int stored = row;
    if (change) {
        stored = change->storedRow(row);
        if (stored < 0) {
            const std::vector<QVariant>& removed = change->removed[static_cast<std::size_t>(row - change->first)];
            if (removed.empty()) {
                return {};
            }
            return role == Qt::DisplayRole ? sql.exact(removed.data(), column) : removed[column];
        }
    }
    Window* window = windows.holding(stored);
    if (window == nullptr) {
        window = readWindowOf(stored);
    }
    if (window == nullptr) {
        return {};
    }
    const QVariant* cells = window->cellsOf(stored, width());
    if (role == Qt::DisplayRole) {
        return sql.exact(cells, column);
    }
    if (!window->isCut(static_cast<std::size_t>(cells - window->cells.data()) + column)) {
        return cells[column];
    }
    return wholeValue(sql.exact(cells, sql.key), column);
}

QVariant KeyedTableModelPrivate::wholeValue(const QVariant& recordKey, int column)
{
    if (wholeCell.column == column && wholeCell.key == recordKey) {
        return wholeCell.value;
    }
    QSqlQuery* query = run(sql.cell(column, recordKey));
    if (query == nullptr) {
        tellReadFailure();
        return {};
    }
    QVariant value;
    const bool found = query->next();
    if (found) {
        value = query->value(0);
    }
    const QSqlError error = query->lastError();
    query->finish();
    if (error.isValid()) {
        lastError = error;
        tellReadFailure();
        return {};
    }
    if (found) {
        wholeCell = {recordKey, column, value};
    }
    return value;
}

void KeyedTableModelPrivate::tellReadFailure()
{
    if (readFailurePending) {
        return;
    }
    readFailurePending = true;
    QMetaObject::invokeMethod(
        q,
        [this] {
            readFailurePending = false;
            emit q->readFailed(lastError);
        },
        Qt::QueuedConnection);
}

Window* KeyedTableModelPrivate::readWindowOf(int row)
{
    readError = false;
    Window* window = readWindowAround(row);
    if (window == nullptr && readError) {
        tellReadFailure();
    }
    return window;
}

// A row next to a window or an end takes one read; any other the offset from the nearer of its
// neighbours (the table's ends and the edges of the windows at hand), over keys alone, first.
Window* KeyedTableModelPrivate::readWindowAround(int row)
{
    int previousEnd = 0; // the end of the window that ends last before `row`, or the start
    const Window* previous = nullptr;
    int nextStart = storedRows(); // the start of the window that starts first after `row`, or the end
    const Window* next = nullptr;
    for (const Window& window : windows.windows()) {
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
    const int width = this->width();
    const std::optional<Position> afterPrevious =
        previous ? std::optional(sql.positionOf(previous->cellsOf(previousEnd - 1, width))) : std::nullopt;
    const std::optional<Position> beforeNext =
        next ? std::optional(sql.positionOf(next->cellsOf(nextStart, width))) : std::nullopt;

    // While the rows are counted in the background, the table's end is not known yet.
    const bool endKnown = next != nullptr || !backgroundCount.counting();
    const int size = readSize;
    int first = 0;
    int end = 0;
    Direction direction = Direction::Forward;
    std::optional<Position> from;
    int skip = -1;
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
        // A jump, once the places are mapped, reads no more rows than it needs; the rows next to
        // them come a window at a time, read on from them by key.
        const int span = positions.complete() ? std::min(size, PositionMap::kJumpRows) : size;
        end = std::min(nextStart, std::max(previousEnd, row - span / 2) + span);
        first = std::max(previousEnd, end - span);
        const int skipForward = first - previousEnd;
        const int skipBackward = nextStart - end;
        // A place the map holds near the window saves counting from the windows' edges: one read
        // passes over the rows between.
        if (const std::optional<MappedRead> mapped =
                mappedRead(row, first, end, previousEnd, nextStart,
                           endKnown ? std::min(skipForward, skipBackward) : skipForward)) {
            first = mapped->first;
            end = mapped->end;
            direction = mapped->direction;
            from = mapped->from;
            skip = mapped->skip;
        } else {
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
    }
    std::optional<ReadCells> cells = readRows(from, direction, end - first, skip);
    if (!cells || cells->cells.empty()) {
        return nullptr;
    }
    const int read = static_cast<int>(cells->cells.size()) / width;
    // A read that found fewer rows than counted (the table changed under the model) holds
    // those next to where it started.
    Window& window = windows.add(direction == Direction::Forward ? first : end - read, read, std::move(*cells));
    return window.holds(row) ? &window : nullptr;
}

QVariant KeyedTableModelPrivate::keyAt(int row)
{
    const QVariant* cells = cellsOf(row);
    return cells ? sql.exact(cells, sql.key) : QVariant();
}

std::optional<int> KeyedTableModelPrivate::rowOfCells(const QVariant* cells)
{
    return count(sql.beyond(sql.positionOf(cells), Direction::Backward));
}

void KeyedTableModelPrivate::startBackgroundCount()
{
    backgroundCount.start(database, sql.count(), q, selection);
}

void KeyedTableModelPrivate::takeBackgroundCount(quint64 counted)
{
    if (backgroundCount.counting() && counted == selection) {
        finishCount();
    }
}

void KeyedTableModelPrivate::finishCount()
{
    if (!backgroundCount.counting()) {
        return;
    }
    std::optional<int> total = backgroundCount.take();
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
    if (!positions.reading() && !positions.complete()) {
        startPositionMap();
    }
}

} // namespace kardovia
