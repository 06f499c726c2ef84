#include "SqlServerDriver.h"

#include "ClientConfig.h"
#include "HeapUse.h"
#include "Sockets.h"
#include "Watchdog.h"
#include "data/DataError.h"
#include "data/TextUtil.h"

#include <sybdb.h>
#include <sybfront.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace data {

namespace {

using Clock = std::chrono::steady_clock;

// How long a server has to acknowledge a cancel before the session is
// closed: the time-outs bound the whole wait, not only its start.
constexpr auto kCancelGrace = std::chrono::milliseconds(500);

// What db-lib reported while one call was under way. db-lib's handlers are
// process-wide; each reaches the state of its own session through the
// DBPROCESS's user data, or, while dbopen runs and no DBPROCESS exists yet,
// through the thread's login state.
struct CallState {
    std::optional<DataError> serverError; // the first server message of severity > 10
    std::optional<DataError> clientError; // the first db-lib error that is not a server message
    bool timedOut = false;
    bool cancelled = false; // stopped because a cancel was asked for
    bool loggingIn = false;
    bool unconvertible = false; // a value lost characters on the way to UTF-8
    std::atomic<bool> overLimit{false}; // the memory limit cut the batch (set by its watchdog)
    std::atomic<bool> cutAtDeadline{false}; // the batch's watchdog cut the session at its deadline
    std::optional<Clock::time_point> deadline; // of the running batch
    const std::atomic<bool> *cancelFlag = nullptr; // of the running call, raised from any thread

    void reset()
    {
        serverError.reset();
        clientError.reset();
        timedOut = false;
        cancelled = false;
        unconvertible = false;
        overLimit = false;
        cutAtDeadline = false;
        deadline.reset();
    }

    bool deadlinePassed() const { return deadline && Clock::now() >= *deadline; }
    bool cancelRequested() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed); }

    // Whether the running batch must stop. Asked between rows and, through
    // the interrupt handler, while db-lib waits for the server.
    bool stopRequested() const { return deadlinePassed() || cancelRequested(); }
};

thread_local CallState *t_loginState = nullptr;

CallState *stateFor(DBPROCESS *proc)
{
    if (proc) {
        if (auto *s = reinterpret_cast<CallState *>(dbgetuserdata(proc)))
            return s;
    }
    return t_loginState;
}

QString clientText(int dberr, const char *dberrstr, const CallState *state)
{
    switch (dberr) {
    case SYBETIME:
        return state && state->loggingIn ? QStringLiteral("Login timeout expired")
                                         : QStringLiteral("Query timeout expired");
    case SYBECONN:
        return QStringLiteral("Unable to connect: the database server is unavailable or does not exist.");
    case SYBEFCON:
        return QStringLiteral("The connection to the database server failed.");
    case SYBEREAD:
    case SYBEWRIT:
    case SYBESEOF:
    case SYBEDDNE:
        return QStringLiteral("The connection to the database server was lost.");
    default:
        return dberrstr ? QString::fromUtf8(dberrstr) : QStringLiteral("Database client error %1").arg(dberr);
    }
}

int errorHandler(DBPROCESS *proc, int severity, int dberr, int oserr, char *dberrstr, char *oserrstr)
{
    (void)oserrstr;
    CallState *state = stateFor(proc);
    if (dberr == SYBESMSG) // the server's own message went to the message handler
        return INT_CANCEL;
    if (dberr == SYBETIME) {
        if (!state || state->loggingIn || state->timedOut || state->cancelled)
            return INT_CANCEL; // a second time-out while cancelling: give the connection up
        // Send an attention and wait for its acknowledgement: the statement
        // fails and the connection stays usable.
        if (state->cancelRequested()) {
            state->cancelled = true;
            return INT_TIMEOUT;
        }
        state->timedOut = true;
        if (!state->clientError)
            state->clientError = DataError(DataError::Kind::TimedOut, clientText(dberr, dberrstr, state), SYBETIME,
                                           severity, 0, 0);
        return INT_TIMEOUT;
    }
    if (dberr == SYBEICONVI || dberr == SYBEICONVIU) {
        // db-lib put "?" for what it could not convert and goes on; the
        // statement fails instead, as the value read is not the one stored.
        if (state) {
            state->unconvertible = true;
            state->clientError = DataError(
                QStringLiteral("A value from the server holds a character UTF-8 cannot carry (such as a lone "
                               "surrogate); the statement was stopped rather than read it changed."),
                dberr, severity, 0, 0);
        }
        return INT_CANCEL;
    }
    // "Not in the configuration file" comes before the resolver's own
    // answer about a name; the latter says what went wrong.
    if (state && (!state->clientError || (state->clientError->number() == SYBEINTF && dberr == SYBEUHST))) {
        state->clientError = DataError(clientText(dberr, dberrstr, state), dberr, severity, 0, 0);
        state->clientError->setOsError(oserr > 0 ? oserr : 0);
    }
    return INT_CANCEL; // never INT_EXIT: no error ends the process
}

// db-lib asks this about once a second while it waits for the server. True
// ends the wait as a time-out: db-lib reports SYBETIME to errorHandler,
// which sends the attention (or, the second time, gives the session up).
int interruptRequested(void *proc)
{
    const CallState *state = stateFor(static_cast<DBPROCESS *>(proc));
    return state && !state->loggingIn && state->stopRequested();
}

int onInterrupt(void *)
{
    return INT_CANCEL;
}

int messageHandler(DBPROCESS *proc, DBINT number, int state, int severity, char *text, char *server,
                   char *procedure, int line)
{
    (void)server;
    (void)procedure;
    CallState *s = stateFor(proc);
    if (s && severity > 10 && !s->serverError)
        s->serverError = DataError(QString::fromUtf8(text ? text : ""), int(number), severity, state, line);
    return 0;
}

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (dbinit() == FAIL)
            throw DataError(QStringLiteral("The database client library could not be initialised."));
        dberrhandle(errorHandler);
        dbmsghandle(messageHandler);
        dbsettime(0);
    });
}

bool isNumericType(int type)
{
    switch (type) {
    case SYBINT1:
    case SYBINT2:
    case SYBINT4:
    case SYBINT8:
    case SYBINTN:
    case SYBREAL:
    case SYBFLT8:
    case SYBFLTN:
    case SYBNUMERIC:
    case SYBDECIMAL:
    case SYBMONEY:
    case SYBMONEY4:
    case SYBMONEYN:
    case SYBBIT:
    case SYBBITN:
        return true;
    default:
        return false;
    }
}

bool isCharacterType(int type)
{
    switch (type) {
    case SYBCHAR:
    case SYBVARCHAR:
    case SYBTEXT:
        return true;
    default:
        return false;
    }
}

// Logins run one at a time, so that the sockets that appear while one runs
// are its own (see open()) and the configuration file db-lib reads during
// dbopen does not change under it.
std::mutex g_loginMutex;

struct LoginDeleter {
    void operator()(LOGINREC *l) const { dbloginfree(l); }
};

class DiscardSink : public ResultSink {
public:
    void beginResult(const std::vector<ColumnInfo> &) override {}
    void addRow(const CellView *, int) override {}
    void endResult() override {}
};

class SqlServerDriver final : public Driver {
public:
    ~SqlServerDriver() override { close(); }

    void open(const ConnectParams &params) override
    {
        close();
        initLibrary();
        std::unique_ptr<LOGINREC, LoginDeleter> login(dblogin());
        if (!login)
            throw DataError(QStringLiteral("Out of memory while preparing the login."));
        const std::string user = params.login.toStdString();
        std::string password = params.password.toStdString();
        const std::string database = params.database.toStdString();
        DBSETLUSER(login.get(), user.c_str());
        DBSETLPWD(login.get(), password.c_str());
        // Scrub the copy at once; db-lib keeps its own for the login packet.
        std::fill(password.begin(), password.end(), '\0');
        DBSETLAPP(login.get(), "qkvtbom");
        // Every SQL Server since 2005 negotiates down from 7.4; leaving the
        // version to auto-detection risks a fallback to the Sybase protocol,
        // which hangs the login against a server that does not answer.
        DBSETLVERSION(login.get(), DBVERSION_74);
        DBSETLCHARSET(login.get(), "UTF-8");
        if (!database.empty())
            DBSETLDBNAME(login.get(), database.c_str());

        m_state.reset();
        m_state.cancelFlag = cancelFlag();
        if (m_state.cancelRequested())
            throw DataError::cancelled();
        m_state.loggingIn = true;
        const int loginSeconds = params.loginTimeoutSeconds > 0 ? params.loginTimeoutSeconds : 0;
        // One deadline for the whole login, the session's first statement included.
        const std::optional<Clock::time_point> loginDeadline =
            loginSeconds > 0 ? std::optional(Clock::now() + std::chrono::seconds(loginSeconds)) : std::nullopt;
        dbsetlogintime(loginSeconds);
        DBPROCESS *proc = nullptr;
        bool expired = false;
        {
            // db-lib's login time-out counts silence only, so a server that
            // trickles its reply would hold the login for ever, and db-lib
            // cannot stop a login for a cancel. Its socket cannot be asked
            // for before dbopen returns: it is the TCP socket that appears
            // while the login runs, and at the deadline or the cancel it is
            // shut down.
            std::lock_guard<std::mutex> serial(g_loginMutex);
            const std::string server =
                dblibServerName(params.dataSource, params.encryption, params.trustServerCertificate);
            const bool watch = loginSeconds > 0 || m_state.cancelFlag;
            const std::vector<int> before = watch ? openTcpSockets() : std::vector<int>();
            std::optional<Watchdog> watchdog;
            if (watch)
                watchdog.emplace(
                    loginDeadline.value_or(Clock::time_point::max()),
                    [&before] {
                        for (int fd : openTcpSockets())
                            if (std::find(before.begin(), before.end(), fd) == before.end())
                                shutdownSocket(fd);
                    },
                    [this] { return m_state.cancelRequested(); });
            t_loginState = &m_state;
            proc = dbopen(login.get(), server.c_str());
            t_loginState = nullptr;
            expired = watchdog && watchdog->fired();
        }
        m_state.loggingIn = false;
        login.reset();
        m_memoryLimit = params.maxResultBytes;
        if (proc && expired) {
            dbclose(proc);
            proc = nullptr;
        }
        if (proc && m_state.cancelRequested()) {
            dbclose(proc);
            proc = nullptr;
        }
        if (!proc) {
            if (m_state.cancelRequested())
                throw DataError::cancelled();
            if (expired)
                throw DataError(DataError::Kind::TimedOut,
                                QStringLiteral("Login timeout expired (%1)").arg(params.dataSource), SYBETIME, 6, 0, 0);
            if (m_state.serverError)
                throw *m_state.serverError;
            if (params.encryption == Encryption::Require && m_state.clientError
                && m_state.clientError->number() == SYBEFCON)
                throw DataError(QStringLiteral("The connection to the database server %1 failed: the settings require "
                                               "encryption, and the server did not offer it or its certificate is "
                                               "not trusted.")
                                    .arg(params.dataSource),
                                SYBEFCON, m_state.clientError->severity(), 0, 0);
            if (m_state.clientError) {
                const DataError &e = *m_state.clientError;
                DataError withServer(QStringLiteral("%1 (%2)").arg(e.message(), params.dataSource), e.number(),
                                     e.severity(), e.state(), e.line());
                withServer.setOsError(e.osError());
                throw withServer;
            }
            throw DataError(QStringLiteral("Unable to connect to the database server %1.").arg(params.dataSource));
        }
        dbsetuserdata(proc, reinterpret_cast<BYTE *>(&m_state));
        dbsetinterrupt(proc, interruptRequested, onInterrupt);
        m_proc = proc;
        // Long text values come whole, as with the OLE DB provider; a
        // db-lib session would otherwise get the server's default limit.
        try {
            DiscardSink none;
            run(QStringLiteral("SET TEXTSIZE 2147483647"), loginDeadline, none);
        } catch (const DataError &e) {
            close();
            if (e.kind() == DataError::Kind::TimedOut)
                throw DataError(DataError::Kind::TimedOut,
                                QStringLiteral("Login timeout expired (%1)").arg(params.dataSource), SYBETIME, 6, 0, 0);
            throw;
        } catch (...) {
            close();
            throw;
        }
    }

    void close() override
    {
        if (m_proc) {
            dbsetuserdata(m_proc, nullptr);
            dbclose(m_proc);
            m_proc = nullptr;
        }
    }

    bool isOpen() const override { return m_proc != nullptr && !dbdead(m_proc); }

    QString currentDatabase() const override
    {
        if (!m_proc)
            return {};
        const char *name = dbname(m_proc);
        return name ? QString::fromUtf8(name) : QString();
    }

    void execute(const QString &batch, int timeoutSeconds, ResultSink &sink) override
    {
        run(batch,
            timeoutSeconds > 0 ? std::optional(Clock::now() + std::chrono::seconds(timeoutSeconds)) : std::nullopt,
            sink);
    }

private:
    // Runs a batch that must end by `deadline` (none: no limit).
    void run(const QString &batch, std::optional<Clock::time_point> deadline, ResultSink &sink)
    {
        if (!isOpen()) {
            close();
            throw DataError(DataError::Kind::ConnectionLost,
                            QStringLiteral("The connection to the database server is closed."));
        }
        checkStatementText(batch);
        m_state.reset();
        m_state.cancelFlag = cancelFlag();
        m_cancelled = false;
        // The deadline, not db-lib's silence time-out, ends a slow batch:
        // the interrupt handler stops the waits and the row loop checks it
        // between rows. A wait that neither reaches (a server streaming on
        // after the cancel, one row or reply trickling) ends at the
        // watchdog, which shuts the socket down a moment after the deadline.
        // A value that never ends grows inside db-lib, which gives no row
        // until it is whole: the same watchdog cuts the session once the
        // heap has grown by the memory limit since the batch began.
        dbclropt(m_proc, DBSETTIME, nullptr);
        m_state.deadline = deadline;
        const std::optional<std::size_t> heapAtStart = m_memoryLimit > 0 ? heapInUse() : std::nullopt;
        std::optional<Watchdog> watchdog;
        if (deadline || heapAtStart) {
            const int fd = dbiordesc(m_proc);
            std::function<bool()> overLimit;
            if (heapAtStart)
                overLimit = [this, start = *heapAtStart, limit = std::size_t(m_memoryLimit)] {
                    const std::optional<std::size_t> now = heapInUse();
                    if (!now || *now < start || *now - start <= limit)
                        return false;
                    m_state.overLimit = true;
                    return true;
                };
            watchdog.emplace(
                deadline ? *deadline + kCancelGrace : Clock::time_point::max(),
                [this, fd] {
                    if (!m_state.overLimit)
                        m_state.cutAtDeadline = true;
                    shutdownSocket(fd);
                },
                std::move(overLimit));
        }

        dbfreebuf(m_proc);
        const QByteArray text = batch.toUtf8();
        if (dbcmd(m_proc, text.constData()) == FAIL)
            fail();
        if (dbsqlexec(m_proc) == FAIL)
            fail();

        try {
            RETCODE rc;
            while ((rc = dbresults(m_proc)) != NO_MORE_RESULTS) {
                if (rc == FAIL)
                    fail();
                stopIfDue();
                const int columns = dbnumcols(m_proc);
                if (columns <= 0) {
                    sink.rowsAffected(dbiscount(m_proc) ? qint64(dbcount(m_proc)) : -1);
                    continue;
                }
                readResult(columns, sink);
            }
        } catch (...) {
            // The sink gave up: drop the rest of the batch so that the
            // session can run the next one.
            if (!m_cancelled && m_proc && !dbdead(m_proc))
                cancelWithin(kCancelGrace);
            if (m_proc && dbdead(m_proc))
                close();
            throw;
        }
        // A cancel asked for too late to stop anything leaves the batch done.
        if (m_state.serverError || m_state.timedOut || m_state.cancelled)
            fail();
    }

    // Sends the attention and reads up to its acknowledgement, for at most
    // `grace`: a server that streams on without acknowledging loses the session.
    void cancelWithin(Clock::duration grace)
    {
        const int fd = dbiordesc(m_proc);
        Watchdog watchdog(Clock::now() + grace, [fd] { shutdownSocket(fd); });
        dbcancel(m_proc);
        m_cancelled = true;
    }

    // Ends the batch once its deadline has passed (as timed out) or a cancel
    // was asked for (as cancelled).
    void stopIfDue()
    {
        if (!m_state.stopRequested())
            return;
        if (m_state.cancelRequested())
            m_state.cancelled = true;
        else
            m_state.timedOut = true;
        fail();
    }

    void readResult(int columns, ResultSink &sink)
    {
        std::vector<ColumnInfo> info(static_cast<std::size_t>(columns));
        m_types.assign(std::size_t(columns), 0);
        m_cells.assign(std::size_t(columns), CellView{});
        m_scratch.resize(std::size_t(columns));
        for (int c = 0; c < columns; ++c) {
            const int type = dbcoltype(m_proc, c + 1);
            m_types[std::size_t(c)] = type;
            const char *name = dbcolname(m_proc, c + 1);
            info[std::size_t(c)].name = name ? QString::fromUtf8(name) : QString();
            info[std::size_t(c)].kind = isNumericType(type) ? FieldKind::Numeric : FieldKind::Text;
        }
        sink.beginResult(info);
        RETCODE rc;
        while ((rc = dbnextrow(m_proc)) != NO_MORE_ROWS) {
            if (rc == FAIL || rc == BUF_FULL)
                fail();
            stopIfDue();
            if (m_state.unconvertible)
                fail();
            if (rc != REG_ROW)
                continue; // compute rows are not part of any statement this program sends
            for (int c = 0; c < columns; ++c)
                m_cells[std::size_t(c)] = cell(c);
            sink.addRow(m_cells.data(), columns);
        }
        sink.endResult();
    }

    // The value as UTF-8 text: character data as db-lib holds it, anything
    // else converted into a buffer kept per column, so no cell allocates.
    CellView cell(int c)
    {
        BYTE *data = dbdata(m_proc, c + 1);
        const DBINT len = dbdatlen(m_proc, c + 1);
        if (!data && len <= 0)
            return CellView{};
        const int type = m_types[std::size_t(c)];
        if (isCharacterType(type))
            return CellView{reinterpret_cast<const char *>(data), std::size_t(len), false};
        std::vector<char> &buf = m_scratch[std::size_t(c)];
        const std::size_t need = std::size_t(len) * 2 + 64;
        if (buf.size() < need)
            buf.resize(need);
        if ((type == SYBFLT8 || type == SYBREAL || type == SYBFLTN) && (len == 8 || len == 4)) {
            // Floats as a client shows them, 15 (or 7) significant digits, more
            // where fewer would not name the value (db-lib's own conversion
            // always gives 17, so 0.1 would read 0.10000000000000001).
            double v;
            if (len == 8) {
                std::memcpy(&v, data, 8);
            } else {
                float f;
                std::memcpy(&f, data, 4);
                v = f;
            }
            return CellView{buf.data(), floatText(v, len == 4, buf.data()), false};
        }
        const DBINT n = dbconvert(m_proc, type, data, len, SYBCHAR, reinterpret_cast<BYTE *>(buf.data()), -1);
        if (n < 0)
            return CellView{buf.data(), 0, false};
        return CellView{buf.data(), std::strlen(buf.data()), false};
    }

    // Ends the batch with the error db-lib or the server reported, leaving
    // the connection ready for the next one (or closed when it was lost).
    [[noreturn]] void fail()
    {
        const bool dead = !m_proc || dbdead(m_proc);
        if (!dead)
            cancelWithin(m_state.deadline && !m_state.cancelled
                             ? std::max<Clock::duration>(*m_state.deadline + kCancelGrace - Clock::now(),
                                                         Clock::duration::zero())
                             : Clock::duration(kCancelGrace));
        m_cancelled = true;
        const bool overLimit = m_state.overLimit;
        // db-lib asks the interrupt handler once a second, counted from the
        // start of its wait, not from the deadline: when the server falls
        // silent mid-result the next question can come after the watchdog
        // has cut the session. The batch still ended because its time ran
        // out, and says so.
        if (m_state.cutAtDeadline && !m_state.timedOut && !m_state.cancelled) {
            if (m_state.cancelRequested())
                m_state.cancelled = true;
            else
                m_state.timedOut = true;
        }
        std::optional<DataError> error;
        if (overLimit)
            error = resultMemoryLimitError(m_memoryLimit);
        else if (m_state.cancelled)
            error = DataError::cancelled();
        else if (m_state.timedOut)
            error = DataError(DataError::Kind::TimedOut, QStringLiteral("Query timeout expired"), SYBETIME, 6, 0, 0);
        else if (m_state.serverError)
            error = m_state.serverError;
        else if (m_state.clientError)
            error = m_state.clientError;
        m_state.reset();
        if (dead || (m_proc && dbdead(m_proc))) {
            close();
            if (!overLimit && (!error || error->kind() == DataError::Kind::Error)) {
                // db-lib's own word for how the session ended, else the server's last message is no explanation.
                const bool clientWord = error && error->number() >= 20000;
                error = DataError(DataError::Kind::ConnectionLost,
                                  clientWord ? error->message()
                                             : QStringLiteral("The connection to the database server was lost."),
                                  clientWord ? error->number() : SYBESEOF, 9, 0, 0);
            }
        }
        if (!error)
            error = DataError(QStringLiteral("The statement failed."));
        throw *error;
    }

    DBPROCESS *m_proc = nullptr;
    CallState m_state;
    qint64 m_memoryLimit = 0; // of one result, from the login's parameters (0: none)
    bool m_cancelled = false; // the running batch was cancelled already
    std::vector<int> m_types;
    std::vector<CellView> m_cells;
    std::vector<std::vector<char>> m_scratch;
};

} // namespace

std::unique_ptr<Driver> createSqlServerDriver()
{
    return std::make_unique<SqlServerDriver>();
}

} // namespace data
