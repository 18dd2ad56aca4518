/*
 * Writes column conditions as the text of an SQL filter, with the values as literals in it.
 * formattedFilter() joins the conditions with AND; a Contains search takes its pattern from
 * likeContaining() on PostgreSQL and from globContaining() elsewhere, and both make the searched
 * text match literally.
 */
#include "sql/SqlFieldFilter_p.h"

#include "sql/SqlNames_p.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QStringList>

namespace kardovia {

namespace {

// The Cyrillic letters that globContaining() can treat as one.
constexpr QChar kYeLower = u'\u0435';
constexpr QChar kYoLower = u'\u0451';

} // namespace

// Escapes LIKE's wildcards and the backslash itself, PostgreSQL's default escape character: 5%_
// becomes %5\%\_%.
QString likeContaining(const QString& text)
{
    QString pattern = QStringLiteral("%");
    for (const QChar ch : text) {
        if (ch == u'\\' || ch == u'%' || ch == u'_') {
            pattern += u'\\';
        }
        pattern += ch;
    }
    return pattern + u'%';
}

// GLOB minds case and has no escape character, so letters and wildcards go into brackets: "a*1"
// becomes "*[Aa][*]1*".
QString globContaining(const QString& text, bool yoAsYe)
{
    QString pattern = QStringLiteral("*");
    for (const QChar ch : text) {
        const QChar lower = ch.toLower();
        const QChar upper = ch.toUpper();
        // Tested before the case pair, which would otherwise take these letters and match just one
        // of the two.
        if (yoAsYe && (lower == kYeLower || lower == kYoLower)) {
            pattern += QStringLiteral("[\u0415\u0435\u0401\u0451]");
        } else if (lower != upper) {
            pattern += QString(u'[') + upper + lower + u']';
        } else if (ch == u'*' || ch == u'?' || ch == u'[') {
            pattern += QString(u'[') + ch + u']';
        } else {
            pattern += ch;
        }
    }
    return pattern + u'*';
}

std::optional<QString> formattedFilter(const QSqlDatabase& database, const QSqlRecord& fields,
                                       const QList<FieldCondition>& conditions)
{
    const QSqlDriver* driver = database.driver();
    const bool postgres = driver->dbmsType() == QSqlDriver::PostgreSQL;
    QStringList parts;
    for (const FieldCondition& condition : conditions) {
        // A column outside the record is skipped; with no condition left the result is an empty
        // string, not nullopt.
        if (condition.column < 0 || condition.column >= fields.count()) {
            continue;
        }
        const QString column = sqlnames::quotedName(fields.fieldName(condition.column));
        using Comparison = FieldCondition::Comparison;
        if (condition.comparison == Comparison::Contains) {
            if (postgres) {
                parts << QStringLiteral("CAST(%1 AS TEXT) ILIKE %2")
                             .arg(column, sqlnames::postgresTextConstant(likeContaining(condition.value.toString())));
            } else {
                QSqlField text(QString(), QMetaType(QMetaType::QString));
                text.setValue(globContaining(condition.value.toString(), false));
                parts << QStringLiteral("CAST(%1 AS TEXT) GLOB %2").arg(column, driver->formatValue(text));
            }
            continue;
        }
        // In SQL "= NULL" is never true, so a null needs its own operator.
        if (condition.value.isNull() &&
            (condition.comparison == Comparison::Equal || condition.comparison == Comparison::NotEqual)) {
            parts << column + (condition.comparison == Comparison::Equal ? QStringLiteral(" IS NULL")
                                                                         : QStringLiteral(" IS NOT NULL"));
            continue;
        }
        // The value in the field's own type, so that the driver writes a number as a number
        // and anything else quoted: a text that is no number is refused, never written bare.
        QSqlField value = fields.field(condition.column);
        QVariant typed = condition.value;
        // On an integer column "12" becomes 12, while "abc" fails and gives up the whole filter.
        if (value.metaType().isValid() && typed.metaType() != value.metaType() && !typed.convert(value.metaType())) {
            return std::nullopt;
        }
        value.setValue(typed);
        // Indexed by the enumerator's number, so the order must follow Comparison's; Contains
        // never gets here.
        static constexpr const char* kOperators[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
        const bool text = typed.metaType() == QMetaType(QMetaType::QString);
        parts << column + QLatin1String(kOperators[static_cast<int>(condition.comparison)]) +
                     (postgres && text ? sqlnames::postgresTextConstant(typed.toString()) : driver->formatValue(value));
    }
    return parts.join(QStringLiteral(" AND "));
}

} // namespace kardovia
