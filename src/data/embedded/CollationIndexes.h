#pragma once

#include <QString>

struct sqlite3;

namespace data {

// Text comparisons run under the engine's own collation, which the indexes a
// file was made with (binary) cannot serve: every join or lookup on a key
// would scan. So for each index on text columns the engine keeps a twin
// under its collation ("tsql_ci_<index>"), made once when the database is
// first attached. Failures (a read-only file, a busy lock) are ignored: the
// engine then works as before, only more slowly. Other SQLite tools can still
// read the tables (a twin is partial, so it is never their choice for a
// scan); writing to them needs the collation registered, so such tools should
// write through the engine (the query tool) or drop the tsql_ci_ indexes first.
void ensureCollationIndexes(sqlite3 *db, const QString &schema);

} // namespace data
