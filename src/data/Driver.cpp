#include "Driver.h"

#include "embedded/EmbeddedDriver.h"
#include "sqlserver/SqlServerDriver.h"

#include <QDir>

namespace data {

std::unique_ptr<Driver> createDriver(const QString &dataSource)
{
    if (QDir::isAbsolutePath(dataSource))
        return createEmbeddedDriver();
    return createSqlServerDriver();
}

} // namespace data
