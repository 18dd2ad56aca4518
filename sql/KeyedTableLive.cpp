// A KeyedTableModel following another connection's changes: a record changed in place is read
// again where a window holds it; records inserted, deleted or moved in the order are shown as
// rows inserted, removed or moved where their rows can be told, the windows and the places
// before them kept; anything else is read anew.
#include "sql/KeyedTableModel_p.h"

#include "sql/LiveChanges_p.h"

#include <QSqlField>

#include <algorithm>
#include <cstdlib>

namespace kardovia {

namespace {

// What another connection's changes did to one record, from the first of them to the last.
struct RecordChange {
    QVariant key;
    bool before = false; // the record was in the table before the first change
    bool after = false;  // and is after the last
};

// Whether `rows` (sorted) are consecutive.
bool consecutive(const std::vector<int>& rows)
{
    return rows.empty() || rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
}

// Where the map of places puts a record: the row of the table now that it takes (or took,
// deleted), and how many rows more (1), fewer (-1) or as many (0) the table holds between the
// two places around it than the model shows there.
struct MappedPlace {
    int row = 0;
    int delta = 0;
};

[[nodiscard]] bool isWholeNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

// Two counts of the rows between two places of the map, a few rows apart, for a record of the
// order of a whole-number key alone, whose place the map's keys tell without the database; none
// where they cannot.
std::optional<MappedPlace> placeByMap(KeyedTableModelPrivate& d, const QVariant& key)
{
    const PositionMap& places = d.positions;
    if (d.sql.sortsByColumn() || !places.complete() || places.size() == 0 || !isWholeNumber(key)) {
        return std::nullopt;
    }
    const qlonglong wanted = key.toLongLong();
    const bool descending = d.sql.sortOrder == Qt::DescendingOrder;
    const int size = static_cast<int>(places.size());
    // The first place not before the key in the order.
    int low = 0;
    int high = size;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QVariant placed = places.positionOf(middle).key;
        if (!isWholeNumber(placed)) {
            return std::nullopt;
        }
        const qlonglong at = placed.toLongLong();
        if (descending ? at > wanted : at < wanted) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const int before = low - 1;
    int after = low;
    if (after < size && places.positionOf(after).key.toLongLong() == wanted) {
        ++after; // the record itself was a place: the rows up to the next one
    }
    const int firstRow = before >= 0 ? places.rowOf(before) : -1;
    const int endRow = after < size ? places.rowOf(after) : d.rows;
    Condition between;
    if (before >= 0) {
        between.andAlso(d.sql.beyond(places.positionOf(before), Direction::Forward));
    }
    Condition upTo = between;
    if (after < size) {
        between.andAlso(d.sql.beyond(places.positionOf(after), Direction::Backward));
    }
    const std::optional<int> there = d.count(between);
    if (!there) {
        return std::nullopt;
    }
    upTo.andAlso(d.sql.beyond(Position{QVariant(), key}, Direction::Backward));
    const std::optional<int> preceding = d.count(upTo);
    if (!preceding) {
        return std::nullopt;
    }
    return MappedPlace{firstRow + 1 + *preceding, *there - (endRow - firstRow - 1)};
}

} // namespace

bool KeyedTableModel::rereadRecord(const QVariant& key)
{
    if (!d->hasTable() || d->change || d->resetting || d->backgroundCount.counting() || !key.isValid()) {
        return false;
    }
    // The key told (its text, or a number) is compared in the type of the key held: a bigint's
    // text turns to its qlonglong exactly, and a numeric held as its text is compared as text.
    const auto names = [&key](const QVariant& held) {
        QVariant told = key;
        return !held.isNull() && (told.metaType() == held.metaType() || told.convert(held.metaType())) && told == held;
    };
    const KeyedTableModelPrivate::HeldRow held = d->heldRow(names);
    if (held.row < 0) {
        return true; // read when a view asks for it
    }
    const int row = held.row;
    const QVariant wanted = d->sql.exact(held.cells, d->sql.key);
    const QVariant sortValue = d->sql.sortsByColumn() ? d->sql.exact(held.cells, d->sql.sortColumn) : QVariant();
    std::optional<std::vector<QVariant>> cells;
    if (!d->readRecord(wanted, cells) || !cells) {
        return false;
    }
    if (d->sql.sortsByColumn() && !(d->sql.exact(cells->data(), d->sql.sortColumn) == sortValue)) {
        return false;
    }
    d->wholeCell = {};
    if (Window* window = d->windows.find(row)) {
        window->setRow(row, cells->data(), d->width(), d->wholeColumns());
    }
    emit dataChanged(index(row, 0), index(row, d->columns() - 1));
    return true;
}

bool KeyedTableModelPrivate::followForeignChanges(const QList<ForeignChange>& changes)
{
    if (!hasTable() || change || resetting || backgroundCount.counting() || changes.isEmpty()) {
        return false;
    }
    // Each record's changes taken together: a record inserted and deleted again is none.
    // The key told (its text, or an earlier trigger's number, read from its digits) as the model
    // holds its keys: a PostgreSQL numeric as its text, which is what the driver reads for it;
    // any other turned to the column's type, a bigint's text to its qlonglong exactly.
    const QSqlField keyField = sql.fields.field(sql.key);
    constexpr int numericType = 1700; // PostgreSQL's numeric, which the driver calls a double
    const bool keyAsText = keyField.metaType().id() == QMetaType::Double && keyField.typeID() == numericType;
    std::vector<RecordChange> records;
    for (const ForeignChange& foreign : changes) {
        if (foreign.kind == ForeignChange::Kind::Unknown || foreign.key.size() != 1) {
            return false;
        }
        QVariant key = foreign.key.front();
        if (key.isNull()) {
            return false;
        }
        if (keyAsText) {
            key = QVariant(key.toString());
        } else if (!key.convert(keyField.metaType())) {
            return false;
        }
        const auto known =
            std::find_if(records.begin(), records.end(), [&key](const RecordChange& r) { return r.key == key; });
        const bool after = foreign.kind != ForeignChange::Kind::Delete;
        if (known == records.end()) {
            records.push_back({key, foreign.kind != ForeignChange::Kind::Insert, after});
        } else {
            known->after = after;
        }
    }

    // Where each record stood and stands: the rows removed are those the model shows now, the
    // rows inserted those of the table as it is, counted.
    const int width = this->width();
    const bool filtered = !sql.filter.isEmpty();
    std::vector<int> removed;    // rows shown before
    std::vector<int> inserted;   // rows of the table now
    bool removedByCount = false; // a row removed found by counting, not in a window
    struct Moved {
        int from = 0;
        int to = 0;
    };
    std::vector<Moved> moved;
    QVariant movedKey;
    // A record whose row is known but not whether the filter admitted it before: counting the
    // rows tells whether it was shown (removed, or inserted, as `insert` says).
    std::optional<std::pair<int, bool>> undecided;
    std::vector<std::pair<QVariant, std::vector<QVariant>>> reread; // key and cells now
    // The records that change the rows, and where the map put the last of them.
    int placed = 0;
    std::optional<MappedPlace> mapped;
    for (const RecordChange& record : records) {
        if (!record.before && !record.after) {
            continue;
        }
        const HeldRow held = heldRow(record.key);
        std::optional<std::vector<QVariant>> cells;
        if (record.after && !readRecord(record.key, cells)) {
            return false;
        }
        // Without a filter every record stored is shown: one told of and not found was changed
        // again since, and what the model was told does not add up.
        if (record.after && !cells && !filtered) {
            return false;
        }
        // Its place in the order when no window holds it, by the key alone: from the map's
        // places around it, or counted from the table's start.
        const auto rowByKey = [&]() -> std::optional<int> {
            ++placed;
            mapped = placeByMap(*this, record.key);
            if (mapped) {
                return mapped->row;
            }
            return count(sql.beyond(Position{QVariant(), record.key}, Direction::Backward));
        };
        if (held.row >= 0) {
            if (!cells) {
                removed.push_back(held.row);
                ++placed;
                mapped = placeByMap(*this, record.key);
                if (mapped && mapped->row != held.row) {
                    mapped.reset(); // the map and the window disagree: the rows are counted
                }
            } else if (sql.sortsByColumn() &&
                       !(sql.exact(cells->data(), sql.sortColumn) == sql.exact(held.cells, sql.sortColumn))) {
                const std::optional<int> now = rowOfCells(cells->data());
                if (!now) {
                    return false;
                }
                moved.push_back({held.row, *now});
                movedKey = record.key;
                reread.emplace_back(record.key, std::move(*cells));
            } else {
                reread.emplace_back(record.key, std::move(*cells));
            }
            continue;
        }
        if (!record.before) { // inserted
            if (cells) {
                const std::optional<int> now = sql.sortsByColumn() ? (++placed, rowOfCells(cells->data())) : rowByKey();
                if (!now) {
                    return false;
                }
                inserted.push_back(*now);
            }
            continue;
        }
        // In the table before, in no window: where it stood is known only by its key, and in an
        // order by a column that says nothing (its sort value may have changed too).
        if (sql.sortsByColumn() || (undecided && (!cells || filtered))) {
            return false;
        }
        // In the order of the key it stays at its row, read when a view asks for it.
        if (cells && !filtered) {
            continue;
        }
        const std::optional<int> row = rowByKey();
        if (!row) {
            return false;
        }
        if (!cells && !filtered) {
            removed.push_back(*row);
            removedByCount = true;
        } else {
            undecided = std::pair{*row, cells.has_value()};
        }
    }

    if (!removed.empty() || !inserted.empty() || !moved.empty() || undecided) {
        // One record that changes the rows, placed by the map: the rows between the places
        // around it tell how the count changed; otherwise the rows are counted.
        std::optional<int> total;
        if (placed == 1 && mapped && moved.empty()) {
            const int shift = undecided ? mapped->delta : !inserted.empty() ? 1 : -1;
            const bool fits = undecided ? mapped->delta == 0 || mapped->delta == (undecided->second ? 1 : -1)
                                        : mapped->delta == shift;
            if (fits) {
                total = rows - static_cast<int>(removed.size()) + static_cast<int>(inserted.size()) +
                        (undecided ? shift : 0);
            }
        }
        if (!total) {
            total = count();
        }
        if (!total) {
            return false;
        }
        const int expected = rows - static_cast<int>(removed.size()) + static_cast<int>(inserted.size());
        if (undecided && *total != expected) {
            (undecided->second ? inserted : removed).push_back(undecided->first);
            removedByCount = removedByCount || !undecided->second;
        }
        std::sort(removed.begin(), removed.end());
        std::sort(inserted.begin(), inserted.end());
        const int kinds = (removed.empty() ? 0 : 1) + (inserted.empty() ? 0 : 1) + static_cast<int>(moved.size());
        // A record out of sight that stays so changes no row.
        if (kinds != 0 || *total != rows) {
            // One change the views can be told of as it is: rows removed together, rows inserted
            // together, or a record moved; the count must agree with it.
            bool told = kinds == 1 && consecutive(removed) && consecutive(inserted) &&
                        *total == rows - static_cast<int>(removed.size()) + static_cast<int>(inserted.size()) &&
                        (!removedByCount || removed.size() == 1);
            // A row found by its key alone is the record's: a window that holds the row holds
            // another record there, and the model is not what the table was before the change.
            told = told && !(removedByCount && windows.find(removed.front()) != nullptr);
            if (!told) {
                startOver(total);
                return true;
            }
            forgetRemembered();
            const bool mapReading = positions.reading();
            // A window read since the other connection stored the change (the cursor's record
            // looked up before it was heard of, say) holds the table's rows as they are now at
            // the rows they had before: the windows from the change on are read anew. Before it,
            // the rows are the same either way.
            if (!removed.empty()) {
                windows.dropFrom(removed.front());
                removeShownRows(removed.front(), removed.back());
            } else if (!inserted.empty()) {
                windows.dropFrom(inserted.front());
                insertShownRows(inserted.front(), static_cast<int>(inserted.size()));
            } else {
                const Moved move = moved.front();
                positions.forget(move.from); // its place in the order is new
                if (move.to != move.from) {
                    moveShownRow(move.from, move.to);
                }
            }
            // Places taken from the table while it changed may be off by the rows changed.
            if (mapReading) {
                startPositionMap();
            }
        }
    }

    // Records changed in place (or moved), where a window holds them now.
    if (!reread.empty()) {
        wholeCell = {};
    }
    for (const auto& [key, cells] : reread) {
        const int row = !moved.empty() && key == movedKey ? moved.front().to : heldRow(key).row;
        if (row < 0) {
            continue;
        }
        if (Window* window = windows.find(row)) {
            window->setRow(row, cells.data(), width, wholeColumns());
        }
        emit q->dataChanged(q->index(row, 0), q->index(row, columns() - 1));
    }
    return true;
}

} // namespace kardovia
