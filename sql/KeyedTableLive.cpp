// A KeyedTableModel following another connection's change of a record in place: only the
// window that holds it is touched.
#include "sql/KeyedTableModel_p.h"

#include <QSqlField>

namespace kardovia {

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
    QVariant wanted;
    const int width = d->width();
    int row = -1;
    QVariant sortValue;
    for (const Window& window : d->windows.windows()) {
        for (int at = 0; at < window.rows && row < 0; ++at) {
            const QVariant* cells = window.cells.data() + static_cast<std::size_t>(at) * width;
            if (names(d->sql.exact(cells, d->sql.key))) {
                wanted = d->sql.exact(cells, d->sql.key);
                row = window.first + at;
                sortValue = d->sql.sortsByColumn() ? d->sql.exact(cells, d->sql.sortColumn) : QVariant();
            }
        }
    }
    if (row < 0) {
        return true; // read when a view asks for it
    }
    std::optional<std::vector<QVariant>> cells;
    if (!d->readRecord(wanted, cells) || !cells) {
        return false;
    }
    if (d->sql.sortsByColumn() && !(d->sql.exact(cells->data(), d->sql.sortColumn) == sortValue)) {
        return false;
    }
    d->wholeCell = {};
    if (Window* window = d->windows.find(row)) {
        window->setRow(row, cells->data(), width, d->wholeColumns());
    }
    emit dataChanged(index(row, 0), index(row, d->columns() - 1));
    return true;
}

} // namespace kardovia
