#pragma once

#include "ConnectionSettings.h"
#include "ResultSet.h"

#include <QString>
#include <atomic>
#include <memory>

namespace data {

struct ConnectParams {
    QString dataSource;   // folder for the embedded engine, else "host", "host,port", "host\instance"
    QString database;     // Initial Catalog
    QString login;
    QString password;
    int loginTimeoutSeconds = 15; // the whole login, connecting included (0: no limit)
    Encryption encryption = Encryption::Request;
    bool trustServerCertificate = false;
    // The most one result may hold, the client library's own copy of a value
    // still arriving included (0: no limit).
    qint64 maxResultBytes = 0;
};

// One open session with a database server. Implementations throw DataError
// for every failure, with the server's number and text; none of them ends
// the process or leaves the session unusable after a failed statement.
class Driver {
public:
    virtual ~Driver() = default;

    virtual void open(const ConnectParams &params) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // The session's current database, following USE and the server's changes.
    virtual QString currentDatabase() const = 0;

    // Runs one batch. Each statement's rows or row count go to the sink as
    // they are read. A batch still running timeoutSeconds after it began
    // (0: no limit), rows arriving or not, is cancelled and fails with a
    // time-out error; the session stays usable, or is closed when the server
    // does not acknowledge the cancel at once. A sink that throws ends the
    // batch the same way, and its exception is the one that comes out.
    virtual void execute(const QString &batch, int timeoutSeconds, ResultSink &sink) = 0;

    // The flag that open and execute watch while they run (nullptr: none).
    // Once it is raised from any thread, the call stops as soon as the
    // driver can and fails with DataError::cancelled(); the session stays
    // usable where the server allows. The flag must outlive the call.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancelFlag = flag; }

protected:
    bool cancelRequested() const { return m_cancelFlag && m_cancelFlag->load(std::memory_order_relaxed); }
    const std::atomic<bool> *cancelFlag() const { return m_cancelFlag; }

private:
    const std::atomic<bool> *m_cancelFlag = nullptr;
};

// An absolute folder path means the embedded engine; anything else a SQL Server.
std::unique_ptr<Driver> createDriver(const QString &dataSource);

} // namespace data
