#pragma once

#include <QString>

namespace data {

// The system database and the company databases.
inline const QString SystemDatabase = QStringLiteral("RNQSYS");

// The database of a company code; empty when the code has none. The
// comparison is exact and case-sensitive.
inline QString databaseForCompany(const QString &code)
{
    if (code == QLatin1String("A01"))
        return QStringLiteral("A01");
    if (code == QLatin1String("Vostra"))
        return QStringLiteral("Vostra");
    return {};
}

} // namespace data
