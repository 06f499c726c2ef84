#include "Connection.h"

#include "ConnectionString.h"
#include "DataError.h"
#include "DriverCall.h"
#include "Query.h"
#include "TextUtil.h"

#include <atomic>
#include <mutex>

namespace data {

namespace {
std::mutex g_defaultsMutex;
ConnectionOptions g_defaults;
std::atomic<LoginFailureHandler *> g_loginFailureHandler{nullptr};

// Counts the rows of a call as they arrive, for whoever waits for it.
class RowCounter : public ResultSink {
public:
    RowCounter(ResultSink &sink, DriverCall &call) : m_sink(sink), m_call(call) {}
    void beginResult(const std::vector<ColumnInfo> &columns) override { m_sink.beginResult(columns); }
    void addRow(const CellView *cells, int count) override
    {
        m_sink.addRow(cells, count);
        m_call.addRow();
    }
    void endResult() override { m_sink.endResult(); }
    void rowsAffected(qint64 count) override { m_sink.rowsAffected(count); }

private:
    ResultSink &m_sink;
    DriverCall &m_call;
};

// Lets the driver watch the call's cancel flag while the call runs.
class CancelFlagScope {
public:
    CancelFlagScope(Driver &driver, const DriverCall &call) : m_driver(driver)
    {
        m_driver.setCancelFlag(&call.cancelFlag());
    }
    ~CancelFlagScope() { m_driver.setCancelFlag(nullptr); }
    CancelFlagScope(const CancelFlagScope &) = delete;
    CancelFlagScope &operator=(const CancelFlagScope &) = delete;

private:
    Driver &m_driver;
};
} // namespace

void Connection::setDefaultOptions(const ConnectionOptions &options)
{
    std::lock_guard lock(g_defaultsMutex);
    g_defaults = options;
}

ConnectionOptions Connection::defaultOptions()
{
    std::lock_guard lock(g_defaultsMutex);
    return g_defaults;
}

void Connection::setDefaultTimeouts(int connectionSeconds, int commandSeconds)
{
    std::lock_guard lock(g_defaultsMutex);
    g_defaults.loginTimeoutSeconds = connectionSeconds;
    g_defaults.commandTimeoutSeconds = commandSeconds;
}

void Connection::setLoginFailureHandler(LoginFailureHandler *handler)
{
    g_loginFailureHandler = handler;
}

Connection::Connection(QObject *parent) : QObject(parent) {}

ConnectionOptions Connection::options() const
{
    return m_options ? *m_options : defaultOptions();
}

void Connection::setConnectionTimeout(int seconds)
{
    ConnectionOptions o = options();
    o.loginTimeoutSeconds = seconds;
    m_options = o;
}

void Connection::setCommandTimeout(int seconds)
{
    ConnectionOptions o = options();
    o.commandTimeoutSeconds = seconds;
    m_options = o;
}

Connection::~Connection()
{
    if (m_driver)
        m_driver->close();
}

void Connection::open()
{
    if (isConnected())
        return;
    for (;;) {
        const ConnectionParameters p = parseConnectionString(m_connectionString);
        if (p.dataSource.isEmpty())
            throw DataError(QStringLiteral("No database server is configured (Data Source is empty)."));
        const ConnectionOptions o = options();
        ConnectParams params;
        params.dataSource = p.dataSource;
        params.database = p.initialCatalog;
        params.login = p.userId;
        params.password = p.password;
        params.loginTimeoutSeconds = o.loginTimeoutSeconds;
        params.encryption = o.encryption;
        params.trustServerCertificate = o.trustServerCertificate;
        params.maxResultBytes = o.maxResultBytes;
        std::unique_ptr<Driver> driver = createDriver(p.dataSource);
        try {
            DriverCall call(DriverCall::Kind::Connecting);
            CancelFlagScope watching(*driver, call);
            runDriverCall(call, [&] { driver->open(params); }); // throws; the connection stays closed
        } catch (DataError &e) {
            if (e.kind() == DataError::Kind::TimedOut)
                e.setTimeLimit(DataError::TimeLimit::Login, o.loginTimeoutSeconds);
            LoginFailureHandler *handler = g_loginFailureHandler;
            if (e.number() != LoginFailedError || !m_loginFailureHandling || !handler)
                throw;
            std::optional<QString> again = handler->retryLogin(e, p);
            if (!again)
                throw;
            m_connectionString = *again;
            continue;
        }
        m_driver = std::move(driver);
        if (LoginFailureHandler *handler = g_loginFailureHandler; handler && m_loginFailureHandling)
            handler->loginAccepted(p);
        break;
    }
    ++m_openCount;
    emit opened();
}

void Connection::close()
{
    if (!m_driver)
        return;
    const QList<QPointer<Query>> queries = m_queries;
    for (const QPointer<Query> &q : queries)
        if (q && q->state() != Query::State::Inactive && q->state() != Query::State::Browse)
            q->post(); // throws: nothing typed is dropped
    for (const QPointer<Query> &q : queries)
        if (q)
            q->close();
    m_driver->close();
    m_driver.reset();
    emit closed();
}

bool Connection::isConnected() const
{
    return m_driver != nullptr && m_driver->isOpen();
}

QString Connection::currentDatabase() const
{
    return isConnected() ? m_driver->currentDatabase() : QString();
}

void Connection::execute(const QString &batch, ResultSink &sink)
{
    checkStatementText(batch);
    if (!isConnected()) {
        m_driver.reset();
        open();
    }
    ++m_batchCount;
    DriverCall call(DriverCall::Kind::Running);
    RowCounter counted(sink, call);
    CancelFlagScope watching(*m_driver, call);
    Driver &driver = *m_driver;
    const int timeout = commandTimeout();
    try {
        runDriverCall(call, [&] { driver.execute(batch, timeout, counted); });
    } catch (DataError &e) {
        if (e.kind() == DataError::Kind::TimedOut)
            e.setTimeLimit(DataError::TimeLimit::Statement, timeout);
        throw;
    }
}

void Connection::attach(Query *query)
{
    if (!m_queries.contains(query))
        m_queries.append(query);
}

void Connection::detach(Query *query)
{
    m_queries.removeAll(query);
}

} // namespace data
