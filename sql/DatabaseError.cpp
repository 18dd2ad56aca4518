/*
 * Builds the error's description: what failed, then the driver's text on a new line.
 */
#include "sql/DatabaseError.h"

namespace kardovia {

namespace {
std::u16string describe(const QString& what, const QSqlError& error)
{
    QString text = what;
    // Trimmed before the test, so driver text of nothing but whitespace adds no blank line.
    const QString detail = error.text().trimmed();
    if (!detail.isEmpty()) {
        text += u'\n' + detail;
    }
    return text.toStdU16String();
}
} // namespace

DatabaseError::DatabaseError(const QString& what, const QSqlError& error)
    : Error(static_cast<int>(ErrorNumber::ApplicationDefined), describe(what, error)), sqlError_(error)
{
}

} // namespace kardovia
