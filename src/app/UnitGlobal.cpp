#include "UnitGlobal.h"

namespace UnitGlobal {

QString QueryTables;
QString QueryFields;
QString QueryKeyPrefix;
QString QueryState;
data::ConnectionSettings ConnectionConfig;

} // namespace UnitGlobal
