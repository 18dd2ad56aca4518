#include "sql/SqlColumnTraits_p.h"

#include "sql/DatabaseError.h"

#include <QRegularExpression>

namespace kardovia {

std::vector<sqlnames::ColumnInfo> catalogColumns(const QSqlDatabase& database, const QString& name)
{
    if (name.isEmpty() || !database.isOpen()) {
        return {};
    }
    try {
        const std::optional<sqlnames::TableName> found = sqlnames::findTable(database, name);
        return found ? sqlnames::tableColumns(database, *found) : std::vector<sqlnames::ColumnInfo>();
    } catch (const DatabaseError&) {
        return {}; // nothing known: every column takes a plain editor
    }
}

ModelAdapter::ColumnTraits traitsOf(const sqlnames::ColumnInfo& column, const QSqlDatabase& database)
{
    ModelAdapter::ColumnTraits traits;
    traits.name = column.name;
    traits.declaredType = column.type;
    traits.generated = column.generated;
    const QString type = column.type.trimmed().toLower();
    // numeric, numeric(10,2), decimal(20, 2): the scale is the second figure, 0 without one.
    static const QRegularExpression decimal(QStringLiteral(R"(^(numeric|decimal)\s*(\(\s*\d+\s*(,\s*(\d+)\s*)?\))?$)"));
    if (const QRegularExpressionMatch match = decimal.match(type); match.hasMatch()) {
        traits.decimal = true;
        traits.scale = match.captured(2).isEmpty() ? -1 : match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    }
    // Text without a short limit: PostgreSQL's text, a CLOB, a character field longer than a line.
    static const QRegularExpression limited(
        QStringLiteral(R"(^(character varying|varchar|nvarchar)\s*\(\s*(\d+)\s*\)$)"));
    const bool postgres = database.driverName().startsWith(QLatin1String("QPSQL"));
    if (const QRegularExpressionMatch match = limited.match(type); match.hasMatch()) {
        traits.longText = match.captured(2).toInt() > 255;
    } else {
        traits.longText = (postgres && type == u"text") || type.contains(QLatin1String("clob")) ||
                          type == u"longtext" || type == u"mediumtext";
    }
    return traits;
}

} // namespace kardovia
