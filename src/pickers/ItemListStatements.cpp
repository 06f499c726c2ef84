#include "ItemListStatements.h"

namespace pickers {

QStringList itemListStatement()
{
    return {QStringLiteral(" USE A01 "),
            QStringLiteral(" SELECT MC001,MC002,MC003,MC004,MC005,MC006 FROM KVTMC "),
            QStringLiteral(" ORDER  BY MC001,MC002 ")};
}

QList<ItemListColumn> itemListLayout()
{
    return {{QStringLiteral("MC001"), QStringLiteral("保稅品號")},
            {QStringLiteral("MC002"), QStringLiteral("品名")},
            {QStringLiteral("MC003"), QStringLiteral("規格")},
            {QStringLiteral("MC004"), QStringLiteral("單位")},
            {QStringLiteral("MC005"), QStringLiteral("品號型態")},
            {QStringLiteral("MC006"), QStringLiteral("保稅品")}};
}

} // namespace pickers
