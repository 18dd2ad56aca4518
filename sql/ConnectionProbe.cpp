#include "sql/ConnectionProbe_p.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace kardovia {

bool connectionAnswers(const QSqlDatabase& database)
{
    if (!database.isOpen()) {
        return false;
    }
    QSqlQuery probe(database);
    return probe.exec(QStringLiteral("SELECT 1"));
}

} // namespace kardovia
