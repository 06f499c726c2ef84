#include "LoginRetry.h"

#include "PasswordPrompt.h"
#include "app/UnitGlobal.h"
#include "data/ConnectionSettings.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"
#include "toolkit/Dialogs.h"

#include <QCoreApplication>
#include <QThread>

namespace settings {

namespace {

// Runs f on the GUI thread, waiting for it when called from another.
template <typename F>
auto onGuiThread(F f) -> decltype(f())
{
    if (QThread::currentThread() == qApp->thread())
        return f();
    decltype(f()) result{};
    QMetaObject::invokeMethod(qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool isProgramLogin(const data::ConnectionParameters &p)
{
    const data::ConnectionSettings &config = UnitGlobal::ConnectionConfig;
    return p.dataSource == config.DbServer && p.userId == config.DbLogin;
}

} // namespace

LoginRetry &LoginRetry::instance()
{
    static LoginRetry retry;
    return retry;
}

void LoginRetry::install()
{
    data::Connection::setLoginFailureHandler(this);
}

void LoginRetry::setOrigin(PasswordOrigin origin)
{
    QMutexLocker lock(&m_mutex);
    m_origin = origin;
    m_prompts = 0;
    m_storeWhenAccepted = false;
}

PasswordOrigin LoginRetry::origin() const
{
    QMutexLocker lock(&m_mutex);
    return m_origin;
}

std::optional<QString> LoginRetry::askFirstPassword(const QString &server, const QString &login)
{
    PasswordRequest request{server, login, QString(), false};
    std::optional<QString> password = passwordPrompter().askPassword(request);
    if (password) {
        setOrigin(PasswordOrigin::Prompt);
        QMutexLocker lock(&m_mutex);
        m_storeWhenAccepted = request.remember;
    }
    return password;
}

std::optional<QString> LoginRetry::retryLogin(const data::DataError &error, const data::ConnectionParameters &refused)
{
    // The lock is never held while a window is open: another thread may be
    // waiting for the GUI thread meanwhile.
    PasswordRequest request{refused.dataSource, refused.userId, error.message(), false};
    {
        QMutexLocker lock(&m_mutex);
        if (!isProgramLogin(refused) || m_origin == PasswordOrigin::SettingsDialog || m_prompts >= MaxPrompts)
            return std::nullopt;
        ++m_prompts;
        request.remember = m_origin == PasswordOrigin::Keyring || m_storeWhenAccepted;
    }
    std::optional<QString> again = onGuiThread([&]() -> std::optional<QString> {
        const std::optional<QString> password = passwordPrompter().askPassword(request);
        if (!password)
            return std::nullopt;
        UnitGlobal::ConnectionConfig.DbPassword = *password;
        return data::buildConnectionString(UnitGlobal::ConnectionConfig, refused.initialCatalog);
    });
    QMutexLocker lock(&m_mutex);
    if (!again) {
        m_prompts = MaxPrompts; // cancelled: no more asking until a login works or the settings change
        return std::nullopt;
    }
    m_storeWhenAccepted = request.remember;
    return again;
}

void LoginRetry::loginAccepted(const data::ConnectionParameters &accepted)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!isProgramLogin(accepted))
            return;
        m_prompts = 0;
        if (!m_storeWhenAccepted || accepted.password != UnitGlobal::ConnectionConfig.DbPassword)
            return;
        m_storeWhenAccepted = false;
    }
    const bool stored = onGuiThread([&] {
        QString why;
        if (data::SettingsStore::writePassword(accepted.dataSource, accepted.userId, accepted.password, &why))
            return true;
        toolkit::ShowErrorReport(QStringLiteral("密碼無法存入系統金鑰圈：%1").arg(why));
        return false;
    });
    if (stored) {
        QMutexLocker lock(&m_mutex);
        m_origin = PasswordOrigin::Keyring;
    }
}

} // namespace settings
