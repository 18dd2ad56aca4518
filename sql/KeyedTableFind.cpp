// How a KeyedTableModel finds a text: one query from the starting row's place in the order to
// the first row that contains it, reading its key alone, and one count of the keys before it.
#include "sql/KeyedTableModel_p.h"

#include <QSqlDriver>

#include <algorithm>
#include <iterator>

namespace kardovia {

int KeyedTableModel::findRow(int from, const FindRequest& request)
{
    if (!d->hasTable() || request.text.isEmpty() || request.column >= d->columns() || d->change) {
        return -1;
    }
    d->finishCount();
    const Direction direction = request.backward ? Direction::Backward : Direction::Forward;
    std::optional<Position> at;
    if (from >= 0 && from < d->rows) {
        const QVariant* cells = d->cellsOf(from);
        if (cells == nullptr) {
            return -1;
        }
        at = d->sql.positionOf(cells);
    } else if ((from >= d->rows && !request.backward) || (from < 0 && request.backward)) {
        return -1; // nothing lies past the end in the direction asked
    }
    const bool postgres = d->database.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    const Condition contained = d->sql.contains(request.text, request.column, request.yoAsYe, postgres);
    QSqlQuery* query = d->run(d->sql.firstPast(at ? &*at : nullptr, direction, contained));
    if (query == nullptr) {
        return -1;
    }
    const int width = d->width();
    ReadCells match;
    if (query->next()) {
        for (int column = 0; column < width; ++column) {
            match.cells.push_back(query->value(column));
        }
        d->sql.normalize(match.cells.data());
    } else if (query->lastError().isValid()) {
        d->lastError = query->lastError();
    }
    query->finish();
    if (match.cells.empty()) {
        return -1;
    }
    const Position found = d->sql.positionOf(match.cells.data());
    const std::optional<int> row = d->count(d->sql.beyond(found, Direction::Backward));
    if (!row || *row >= d->rows) {
        return -1;
    }
    d->showFrom(*row, found, std::move(match));
    return *row;
}

// The window that the cursor moving to a match needs: the match, read already, and the rows
// after it, read on from its place, so that no offset is counted to reach it.
void KeyedTableModelPrivate::showFrom(int row, const Position& at, ReadCells first)
{
    int nextStart = rows;
    for (const Window& window : windows.windows()) {
        if (window.holds(row)) {
            return;
        }
        if (window.first > row) {
            nextStart = std::min(nextStart, window.first);
        }
    }
    const int width = this->width();
    first.cutRow(0, width, wholeColumns());
    const int after = std::min(readSize, nextStart - row) - 1;
    if (after > 0) {
        std::optional<ReadCells> read = readRows(at, Direction::Forward, after);
        if (!read) {
            readError = false; // the match alone is shown; the rest is read as it is asked for
        } else {
            const std::size_t offset = first.cells.size();
            first.cells.insert(first.cells.end(), std::make_move_iterator(read->cells.begin()),
                               std::make_move_iterator(read->cells.end()));
            for (const std::size_t cut : read->cut) {
                first.cut.push_back(offset + cut);
            }
        }
    }
    const int held = static_cast<int>(first.cells.size()) / width;
    windows.add(row, held, std::move(first));
}

void KeyedTableModel::setFieldFilter(const QList<FieldCondition>& conditions)
{
    const bool postgres = d->database.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    const Condition filter = d->sql.fieldConditions(conditions, postgres);
    setFilter(filter.sql, filter.values);
}

} // namespace kardovia
