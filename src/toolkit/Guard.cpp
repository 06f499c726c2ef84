#include "Guard.h"

#include "Dialogs.h"
#include "data/DataError.h"

#include <QString>
#include <exception>

namespace toolkit {

namespace {

// Failures the windows put in plain words of their own; the rest show the
// driver's or the server's text.
void reportDataError(const data::DataError &e)
{
    switch (e.kind()) {
    case data::DataError::Kind::Cancelled:
        // The user asked for it: a plain message, not an error.
        ShowMessage(QStringLiteral("查詢已取消"));
        return;
    case data::DataError::Kind::ConnectionLost:
        ShowErrorReport(QStringLiteral("與資料庫伺服器的連線已中斷，下次查詢時會自動重新連線"));
        return;
    case data::DataError::Kind::TimedOut:
        if (e.timeLimitSeconds() <= 0)
            break;
        if (e.timeLimit() == data::DataError::TimeLimit::Statement) {
            ShowErrorReport(QStringLiteral("查詢超過時間限制（%1 秒），已停止。可以縮小查詢條件，或在連線設定中放寬查詢時限。"
                                           "\n詳細訊息：%2")
                                .arg(QString::number(e.timeLimitSeconds()), e.message()));
            return;
        }
        if (e.timeLimit() == data::DataError::TimeLimit::Login) {
            ShowErrorReport(QStringLiteral("連線逾時：伺服器沒有在連線時限（%1 秒）內回應。\n詳細訊息：%2")
                                .arg(QString::number(e.timeLimitSeconds()), e.message()));
            return;
        }
        break;
    default:
        break;
    }
    ShowErrorReport(e.message());
}

} // namespace

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const data::DataError &e) {
        reportDataError(e);
    } catch (const std::exception &e) {
        ShowErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorReport(QStringLiteral("Unknown error"));
    }
}

} // namespace toolkit
