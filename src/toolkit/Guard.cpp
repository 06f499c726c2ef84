#include "Guard.h"

#include "Dialogs.h"
#include "data/DataError.h"

#include <QString>
#include <exception>

namespace toolkit {

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const data::DataError &e) {
        ShowErrorReport(e.message());
    } catch (const std::exception &e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Unknown error"));
    }
}

} // namespace toolkit
