#include "EmbeddedDriver.h"

#include "data/DataError.h"

namespace data {

std::unique_ptr<Driver> createEmbeddedDriver()
{
    throw DataError(QStringLiteral("The embedded engine is not built yet"));
}

} // namespace data
