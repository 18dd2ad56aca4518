#pragma once

#include <QString>
#include <QTest>

namespace kardovia::test {

// Data rows of a QString "driver" column, one a driver: the same test over SQLite and PostgreSQL.
inline void addDriverRows()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("SQLite") << QStringLiteral("QSQLITE");
    QTest::newRow("PostgreSQL") << QStringLiteral("QPSQL");
}

} // namespace kardovia::test
