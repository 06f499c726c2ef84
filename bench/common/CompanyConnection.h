#pragma once

// How a benchmark's own side connects to a company of the embedded engine:
// as the program's windows do, with no login dialog and no time limit on a
// statement (for targets that link qkvtbom_data).

#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/ConnectionString.h"

#include <QString>

namespace bench {

// Points the connection at database in the company folder dir (an absolute
// path); it opens on open() or its first statement.
inline void useCompany(data::Connection &connection, const QString &dir, const QString &database)
{
    data::ConnectionSettings settings;
    settings.DbServer = dir;
    connection.setLoginPrompt(false);
    connection.setConnectionString(data::buildConnectionString(settings, database));
    connection.setCommandTimeout(0);
}

} // namespace bench
