#pragma once

#include "data/Driver.h"

namespace data {

// SQL Server through FreeTDS db-lib.
std::unique_ptr<Driver> createSqlServerDriver();

} // namespace data
