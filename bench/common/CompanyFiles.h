#pragma once

// The generated company's files as the benchmarks and their peers use them:
// the pragmas and the browse query for SQLite itself, the engine's collated
// twin indexes, a copy of the files without them, and the browse rows as a
// table of their own for the shell to sort.

#include <QString>

#include <string>

namespace bench {

// What the engine sets on every file it attaches; every peer gets the same.
extern const char *const EnginePragmas;

// The browse statement (empty condition) written for SQLite itself: plain
// comparisons, the same join and order.
extern const char *const NativeBrowse;

// How many collated twin indexes (narrow and covering) the file holds; -1
// when it cannot be read.
int twinCount(const std::string &file);

// Drops the file's collated twins and its statistics, as a file made by
// another tool would come. Throws std::runtime_error when some are left.
void dropTwins(const std::string &file);

// The *.sqlite files of the folder dir copied into the folder copy. The
// copy is kept between runs and a file copied again only when its size
// differs. Throws std::runtime_error when a file cannot be copied.
void copyCompany(const QString &dir, const QString &copy);

// The browse rows as table "browse" of their own file, beside the data
// folder dir (a file inside it would be one more database to the engine);
// made again when it does not hold `rows` rows. Returns the file's path.
// Throws std::runtime_error when it cannot be made.
std::string sortTable(const std::string &dir, long long rows);

} // namespace bench
