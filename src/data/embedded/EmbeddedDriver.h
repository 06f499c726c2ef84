#pragma once

#include "data/Driver.h"

namespace data {

// The embedded engine: one SQLite file per database, named <database>.sqlite,
// in the folder given as Data Source; T-SQL batches translated with SQL
// Server's semantics.
std::unique_ptr<Driver> createEmbeddedDriver();

} // namespace data
