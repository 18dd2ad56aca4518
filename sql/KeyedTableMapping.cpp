// How a KeyedTableModel keeps its map of places: taken in the background after select(), taken
// over once the rows are counted, mended where its own changes left a gap, and read from.
#include "sql/KeyedTableModel_p.h"

#include <algorithm>

namespace kardovia {

namespace {

// Whether a second connection cloned from `database` reaches the same rows: not an SQLite
// database in memory.
bool reachedByClone(const QSqlDatabase& database)
{
    if (database.driver()->dbmsType() != QSqlDriver::SQLite) {
        return true;
    }
    const QString name = database.databaseName();
    return !name.isEmpty() && name != QLatin1String(":memory:") && !name.contains(QLatin1String("mode=memory"));
}

} // namespace

void KeyedTableModelPrivate::startPositionMap()
{
    positions.clear();
    // Counting in the background, the places are taken once the rows are counted.
    if (!hasTable() || !database.isOpen() || backgroundCount.counting() || !positions.worthFor(rows) ||
        !reachedByClone(database)) {
        return;
    }
    positions.start(database, sql.positionsEvery(positions.step()), q, [this] { takePositionMap(); });
}

void KeyedTableModelPrivate::takePositionMap()
{
    // Taken over once the rows are counted, which tells whether they fit.
    if (!backgroundCount.counting()) {
        finishPositionMap();
    }
}

void KeyedTableModelPrivate::finishPositionMap()
{
    if (!positions.reading()) {
        return;
    }
    if (backgroundCount.counting()) {
        finishCount(); // which takes the places over, or starts over
        if (!positions.reading()) {
            return;
        }
    }
    std::optional<std::vector<Position>> places = positions.take();
    const int step = positions.step();
    // Places that do not fit the rows counted were read from a table changed meanwhile.
    if (!places || places->size() != static_cast<std::size_t>((rows + step - 1) / step) || !positions.worthFor(rows)) {
        positions.clear();
        return;
    }
    const auto isLongLong = [this](int column) {
        return std::find(sql.longLongColumns.begin(), sql.longLongColumns.end(), column) != sql.longLongColumns.end();
    };
    const bool longKey = isLongLong(sql.key);
    const bool longSortValue = sql.sortsByColumn() && isLongLong(sql.sortColumn);
    for (Position& place : *places) {
        if (longKey && place.key.typeId() == QMetaType::ULongLong) {
            place.key = QVariant(place.key.toLongLong());
        }
        if (longSortValue && place.sortValue.typeId() == QMetaType::ULongLong) {
            place.sortValue = QVariant(place.sortValue.toLongLong());
        }
    }
    positions.adopt(std::move(*places), sql.sortsByColumn());
    // The reads a jump makes, prepared now, so that the first jump costs what any other does.
    const QSqlError kept = lastError;
    const Position start = positions.positionOf(0);
    for (const Direction direction : {Direction::Forward, Direction::Backward}) {
        if (QSqlQuery* query = run(sql.rows(&start, direction, PositionMap::kJumpRows, 0))) {
            query->finish();
        }
    }
    lastError = kept;
}

std::optional<KeyedTableModelPrivate::MappedRead>
KeyedTableModelPrivate::mappedRead(int row, int first, int end, int lowest, int highest, int nearer)
{
    if (!positions.complete()) {
        return std::nullopt;
    }
    // A gap the model's own changes left wider than k rows is closed first, from the place
    // before it.
    while (const std::optional<std::pair<int, int>> gap = positions.gap(storedRows())) {
        const auto [before, entry] = *gap;
        const std::optional<Position> place =
            positionPast(entry >= 0 ? std::optional(positions.positionOf(entry)) : std::nullopt, Direction::Forward,
                         positions.step() - 1);
        if (!place) {
            // The table holds fewer rows than the model counted, or the read failed.
            positions.clear();
            return std::nullopt;
        }
        positions.learn(before + positions.step(), *place);
    }
    const int size = end - first;
    std::optional<MappedRead> best;
    // Forward from the last place before the window's start, the window moved back to start
    // right after it when the row stays in it.
    if (const int entry = positions.atOrBefore(first - 1); entry >= 0) {
        const int at = positions.rowOf(entry);
        MappedRead read{first, end, Direction::Forward, positions.positionOf(entry), first - 1 - at};
        if (at + 1 >= lowest && at + size >= row) {
            read.first = at + 1;
            read.end = std::min(read.first + size, highest);
            read.skip = 0;
        }
        best = std::move(read);
    }
    // Backward from the first place at or after the window's end, the window moved on to end
    // there when the row stays in it.
    if (const int entry = positions.atOrAfter(end); entry >= 0) {
        const int at = positions.rowOf(entry);
        MappedRead read{first, end, Direction::Backward, positions.positionOf(entry), at - end};
        if (at <= highest && at - size <= row) {
            read.end = at;
            read.first = std::max(at - size, lowest);
            read.skip = 0;
        }
        if (!best || read.skip < best->skip) {
            best = std::move(read);
        }
    }
    if (!best || best->skip >= nearer) {
        return std::nullopt;
    }
    return best;
}

} // namespace kardovia
