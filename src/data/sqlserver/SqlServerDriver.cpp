#include "SqlServerDriver.h"

#include "data/DataError.h"

namespace data {

std::unique_ptr<Driver> createSqlServerDriver()
{
    throw DataError(QStringLiteral("The SQL Server driver is not built yet"));
}

} // namespace data
