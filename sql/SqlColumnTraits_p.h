// Internal header of Kardovia: not part of its public API, not installed.
#pragma once

#include "models/ModelAdapter.h"
#include "sql/SqlNames_p.h"

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace kardovia {

// The catalog's columns of the table `name` names on `database`, in their order; none where the
// table cannot be found or the catalog read.
[[nodiscard]] std::vector<sqlnames::ColumnInfo> catalogColumns(const QSqlDatabase& database, const QString& name);

// What the entry dialog is told of `column`: its name and declared type, whether the database
// generates it, whether it is a decimal (with its scale) or long text.
[[nodiscard]] ModelAdapter::ColumnTraits traitsOf(const sqlnames::ColumnInfo& column, const QSqlDatabase& database);

} // namespace kardovia
