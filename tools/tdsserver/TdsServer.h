#pragma once

#include "data/Driver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tdsserver {

// What the server accepts and the faults it can be told to show.
struct ServerOptions {
    QString dataDir;           // handed to each session's driver as its data source
    QString login;             // the one login accepted
    QString password;          // its password; never printed
    QString defaultDatabase = QStringLiteral("master"); // when LOGIN7 names none
    int delayMs = 0;           // wait before answering each batch
    qint64 dropAfterRows = -1; // close the connection once a batch has sent this many rows
    bool refuseLogins = false; // answer every login with "Login failed"
    // Servers that keep a client waiting, each switch alone or together:
    int trickleRowsMs = 0;        // send each row in a packet of its own, this long after the one before
    bool neverEnd = false;        // stop each reply after its rows without ending it, then answer nothing more
    int trickleLoginMs = 0;       // send the login reply one byte at a time, this long apart
    bool flood = false;           // answer every batch with rows that never end
    bool endlessValue = false;    // answer every batch with one NVARCHAR(MAX) value whose chunks never end
    bool ignoreAttention = false; // read an attention and never acknowledge it
    // A stored value equal to this text travels with a lone high surrogate
    // (U+D800) before it, as SQL Server's NVARCHAR can hold one; empty: none does.
    QString loneSurrogateValue;
    // TLS: with a PEM certificate and key the server offers encryption in
    // PRELOGIN and encrypts every session whose client does not refuse it.
    QString certificateFile;
    QString privateKeyFile;
};

// Makes the driver that runs one session's batches.
using DriverFactory = std::function<std::unique_ptr<data::Driver>()>;

// A TDS 7.x server on 127.0.0.1 for tests: PRELOGIN with or without TLS,
// LOGIN7, SQL batches run through a Driver with rows streamed as they come,
// ATTENTION acknowledged. One thread per session.
class TdsServer {
public:
    TdsServer(ServerOptions options, DriverFactory factory);
    ~TdsServer();
    TdsServer(const TdsServer &) = delete;
    TdsServer &operator=(const TdsServer &) = delete;

    // Binds 127.0.0.1:port (0 picks a free one) and returns the port.
    // Throws std::runtime_error when the port cannot be had.
    int listen(int port);
    int port() const { return m_port; }

    void run();   // accepts sessions in the calling thread until stop()
    void start(); // the same in a thread of its own
    // Stops accepting, cuts every session's connection and waits for them.
    void stop();

    // Sessions read the options at each login and each batch, so faults can
    // be switched on and off while clients stay connected.
    ServerOptions options() const;
    void setOptions(const ServerOptions &options);

    // Attentions answered with a DONE carrying the attention bit, over all sessions.
    int attentionsAcknowledged() const { return m_attentionsAcknowledged.load(); }
    // Sessions that completed a TLS handshake so far (for tests).
    int encryptedSessions() const { return m_encryptedSessions; }
    void noteEncryptedSession() { ++m_encryptedSessions; }

private:
    struct SessionSlot {
        int fd = -1;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void reapFinished();

    ServerOptions m_options;
    DriverFactory m_factory;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_attentionsAcknowledged{0};
    std::thread m_acceptThread;
    std::mutex m_mutex; // guards m_sessions and their descriptors
    mutable std::mutex m_optionsMutex;
    std::list<std::unique_ptr<SessionSlot>> m_sessions;
    int m_nextSpid = 51;
    std::atomic<int> m_encryptedSessions{0};
};

} // namespace tdsserver
