// The statements of a KeyedTableModel's find: the first row past a place in the order that
// contains a text, found by one query that reads the match's key alone.
#include "sql/KeyedStatements_p.h"
#include "sql/SqlFieldFilter_p.h"

namespace kardovia {

namespace {

// The letters Е and Ё in both cases, for a search that treats them as one.
constexpr QChar kYeUpper = u'\u0415';
constexpr QChar kYeLower = u'\u0435';
constexpr QChar kYoUpper = u'\u0401';
constexpr QChar kYoLower = u'\u0451';

} // namespace

// Without `from` the search begins at the first row in `direction`; with it, the place's own
// condition is joined to `condition` by AND.
Condition KeyedStatements::firstPast(const Position* from, Direction direction, const Condition& condition) const
{
    Condition parts = from ? beyond(*from, direction) : Condition{};
    parts.andAlso(condition);
    const Condition clause = where(parts);
    return {selectColumns() + clause.sql + orderBy(direction) + QStringLiteral(" LIMIT 1"), clause.values};
}

Condition KeyedStatements::contains(const QString& text, int column, bool yoAsYe, bool postgres) const
{
    QString pattern;
    if (postgres) {
        QString folded = text;
        if (yoAsYe) {
            // The pattern is folded here and the column by translate() below, so both sides agree:
            // the text «ёлка» becomes «елка», and a stored «Ёлка» is compared as «Елка», which
            // ILIKE matches whatever the case.
            folded.replace(kYoUpper, kYeUpper).replace(kYoLower, kYeLower);
        }
        pattern = likeContaining(folded);
    } else {
        pattern = globContaining(text, yoAsYe);
    }
    QStringList tests;
    QVariantList values;
    // A negative `column` means all columns: with three of them the loop runs from 0 to 2.
    const int first = column < 0 ? 0 : column;
    const int last = column < 0 ? columns() - 1 : column;
    for (int c = first; c <= last; ++c) {
        const QString asText = QStringLiteral("CAST(%1 AS TEXT)").arg(quotedColumns[c]);
        if (postgres) {
            tests << (yoAsYe ? QStringLiteral("translate(%1, 'Ёё', 'Ее') ILIKE ?").arg(asText)
                             : asText + QStringLiteral(" ILIKE ?"));
        } else {
            tests << asText + QStringLiteral(" GLOB ?");
        }
        // One value for each test, in the same order, since the placeholders are bound by
        // position.
        values << pattern;
    }
    // The parentheses keep the ORs together when the caller joins this to other conditions with
    // AND.
    return {QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')'), values};
}

// Joins the conditions with AND and skips those whose column is out of range. If none is left, the
// statement is empty.
Condition KeyedStatements::fieldConditions(const QList<FieldCondition>& conditions, bool postgres) const
{
    QStringList parts;
    QVariantList values;
    for (const FieldCondition& condition : conditions) {
        if (condition.column < 0 || condition.column >= columns()) {
            continue;
        }
        const QString& column = quotedColumns[condition.column];
        using Comparison = FieldCondition::Comparison;
        if (condition.comparison == Comparison::Contains) {
            // The false means that Е and Ё stay distinct in a field condition.
            const Condition match = contains(condition.value.toString(), condition.column, false, postgres);
            parts << match.sql;
            values += match.values;
            continue;
        }
        // In SQL a comparison with NULL by = or <> is never true, so these two turn into IS NULL
        // and IS NOT NULL, which bind no value.
        if (condition.value.isNull() &&
            (condition.comparison == Comparison::Equal || condition.comparison == Comparison::NotEqual)) {
            parts << column + (condition.comparison == Comparison::Equal ? QStringLiteral(" IS NULL")
                                                                         : QStringLiteral(" IS NOT NULL"));
            continue;
        }
        // Indexed by the enumerator's number: Equal, NotEqual and the four order comparisons must
        // stay numbered 0 to 5 in the order of this table. Contains has been dealt with above.
        static constexpr const char* kOperators[] = {" = ?", " <> ?", " < ?", " <= ?", " > ?", " >= ?"};
        parts << column + QLatin1String(kOperators[static_cast<int>(condition.comparison)]);
        values << condition.value;
    }
    return {parts.join(QStringLiteral(" AND ")), values};
}

} // namespace kardovia
