// The statements of a KeyedTableModel's find: the first row past a place in the order that
// contains a text, found by one query that reads the match's key alone.
#include "sql/KeyedStatements_p.h"

namespace kardovia {

namespace {

constexpr QChar kYeUpper = u'\u0415';
constexpr QChar kYeLower = u'\u0435';
constexpr QChar kYoUpper = u'\u0401';
constexpr QChar kYoLower = u'\u0451';

// A LIKE pattern that finds `text` anywhere, its wildcards and the escape taken as themselves.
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

// A GLOB pattern that finds `text` anywhere, each letter as the set of its two cases (SQLite's
// LIKE folds ASCII letters alone), Е and Ё as one another when `yoAsYe`, and the pattern's own
// characters taken as themselves.
QString globContaining(const QString& text, bool yoAsYe)
{
    QString pattern = QStringLiteral("*");
    for (const QChar ch : text) {
        const QChar lower = ch.toLower();
        const QChar upper = ch.toUpper();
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

} // namespace

Condition KeyedStatements::firstPast(const Position* from, Direction direction, const Condition& condition) const
{
    Condition parts = from ? beyond(*from, direction) : Condition{};
    if (!condition.sql.isEmpty()) {
        parts.sql = parts.sql.isEmpty() ? condition.sql : parts.sql + QStringLiteral(" AND ") + condition.sql;
        parts.values += condition.values;
    }
    const Condition clause = where(parts);
    return {selectColumns() + clause.sql + orderBy(direction) + QStringLiteral(" LIMIT 1"), clause.values};
}

Condition KeyedStatements::contains(const QString& text, int column, bool yoAsYe, bool postgres) const
{
    QString pattern;
    if (postgres) {
        QString folded = text;
        if (yoAsYe) {
            folded.replace(kYoUpper, kYeUpper).replace(kYoLower, kYeLower);
        }
        pattern = likeContaining(folded);
    } else {
        pattern = globContaining(text, yoAsYe);
    }
    QStringList tests;
    QVariantList values;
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
        values << pattern;
    }
    return {QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')'), values};
}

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
            const Condition match = contains(condition.value.toString(), condition.column, false, postgres);
            parts << match.sql;
            values += match.values;
            continue;
        }
        if (condition.value.isNull() &&
            (condition.comparison == Comparison::Equal || condition.comparison == Comparison::NotEqual)) {
            parts << column + (condition.comparison == Comparison::Equal ? QStringLiteral(" IS NULL")
                                                                         : QStringLiteral(" IS NOT NULL"));
            continue;
        }
        static constexpr const char* kOperators[] = {" = ?", " <> ?", " < ?", " <= ?", " > ?", " >= ?"};
        parts << column + QLatin1String(kOperators[static_cast<int>(condition.comparison)]);
        values << condition.value;
    }
    return {parts.join(QStringLiteral(" AND ")), values};
}

} // namespace kardovia
