#include "Connection.h"

#include "ConnectionString.h"
#include "DataError.h"
#include "Query.h"

namespace data {

namespace {
int g_connectionTimeout = 15;
int g_commandTimeout = 30;
} // namespace

void Connection::setDefaultTimeouts(int connectionSeconds, int commandSeconds)
{
    g_connectionTimeout = connectionSeconds;
    g_commandTimeout = commandSeconds;
}

Connection::Connection(QObject *parent)
    : QObject(parent), m_connectionTimeout(g_connectionTimeout), m_commandTimeout(g_commandTimeout)
{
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
    const ConnectionParameters p = parseConnectionString(m_connectionString);
    if (p.dataSource.isEmpty())
        throw DataError(QStringLiteral("No database server is configured (Data Source is empty)."));
    ConnectParams params;
    params.dataSource = p.dataSource;
    params.database = p.initialCatalog;
    params.login = p.userId;
    params.password = p.password;
    params.loginTimeoutSeconds = m_connectionTimeout;
    std::unique_ptr<Driver> driver = createDriver(p.dataSource);
    driver->open(params); // throws; the connection stays closed
    m_driver = std::move(driver);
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
    if (!isConnected()) {
        m_driver.reset();
        open();
    }
    ++m_batchCount;
    m_driver->execute(batch, m_commandTimeout, sink);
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
