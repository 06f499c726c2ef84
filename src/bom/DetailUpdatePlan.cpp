#include "DetailUpdatePlan.h"

#include "data/DataError.h"
#include "data/TextUtil.h"

using data::BaseRowMapping;

namespace {

BaseRowMapping::Column same(const char *name)
{
    return {QLatin1String(name), QLatin1String(name)};
}

BaseRowMapping::Column as(const char *base, const char *result)
{
    return {QLatin1String(base), QLatin1String(result)};
}

} // namespace

std::shared_ptr<data::MappedUpdatePlan>
makeDetailUpdatePlan(std::function<std::pair<QString, QString>()> shownHeader)
{
    BaseRowMapping line;
    line.table = QStringLiteral("KVTMG");
    line.keys = {as("MG001", "MF001"), same("MG009")};
    line.columns = {same("MG002"), same("MG003"), same("MG004"), same("MG005"),
                    same("MG006"), same("MG007"), same("MG008")};
    line.insertable = true;
    line.deletable = true;

    BaseRowMapping component;
    component.table = QStringLiteral("KVTMC");
    component.keys = {as("MC001", "MG002")};
    component.columns = {as("MC002", "MD002"), as("MC003", "MD003"), as("MC004", "MD004"),
                         as("MC006", "MD006")};

    BaseRowMapping mainItem;
    mainItem.table = QStringLiteral("KVTMC");
    mainItem.keys = {as("MC001", "MF001")};
    mainItem.columns = {same("MC002"), same("MC003"), same("MC004"), same("MC006")};

    BaseRowMapping header;
    header.table = QStringLiteral("KVTMF");
    header.keys = {same("MF001"), same("MF008")};
    header.columns = {same("MF002"), same("MF003"), same("MF005"), same("MF006")};

    auto defaults = [shownHeader = std::move(shownHeader)](const std::vector<data::ColumnInfo> &columns,
                                                           const data::RowChange &change)
        -> std::vector<std::pair<QString, QString>> {
        const auto [item, date] = shownHeader();
        if (item.isEmpty() || date.isEmpty())
            throw data::DataError(QStringLiteral("沒有顯示中的主件，無法新增元件"));
        std::optional<QString> enteredPart;
        for (std::size_t i = 0; i < columns.size() && i < change.current.size(); ++i)
            if (columns[i].name.compare(QLatin1String("MG002"), Qt::CaseInsensitive) == 0)
                enteredPart = change.current[i];
        const bool hasComponent = enteredPart && !data::trimmed(*enteredPart).isEmpty();
        if (!hasComponent)
            throw data::DataError(QStringLiteral("元件品號不可空白"));
        return {{QStringLiteral("MG001"), item}, {QStringLiteral("MG009"), date}};
    };
    return std::make_shared<data::MappedUpdatePlan>(
        std::vector<BaseRowMapping>{line, component, mainItem, header}, std::move(defaults));
}
