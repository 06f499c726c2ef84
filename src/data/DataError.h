#pragma once

#include <QString>
#include <stdexcept>

namespace data {

// Every failure of the data layer: a server message (number, severity, state,
// line as the server reports them) or a client-side failure (number 0).
// The text never holds a password or a connection string that holds one.
class DataError : public std::runtime_error {
public:
    // The failures the program tells apart from the rest: the user stopped
    // the statement, its time ran out, or the session with the server was
    // lost (the connection then reopens itself for the next statement).
    enum class Kind { Error, Cancelled, TimedOut, ConnectionLost };

    explicit DataError(const QString &message, int number = 0, int severity = 16, int state = 1,
                       int line = 1)
        : DataError(Kind::Error, message, number, severity, state, line)
    {
    }
    DataError(Kind kind, const QString &message, int number = 0, int severity = 16, int state = 1, int line = 1)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message), m_number(number),
          m_severity(severity), m_state(state), m_line(line)
    {
    }

    static DataError cancelled() { return DataError(Kind::Cancelled, QStringLiteral("The statement was cancelled.")); }

    Kind kind() const { return m_kind; }

    const QString &message() const { return m_message; }
    int number() const { return m_number; }
    int severity() const { return m_severity; }
    int state() const { return m_state; }
    int line() const { return m_line; }

    // The operating system's error number behind a client-side failure
    // (errno, e.g. ECONNREFUSED); 0 when there is none.
    int osError() const { return m_osError; }
    void setOsError(int osError) { m_osError = osError; }

    // Which time limit a TimedOut failure ran into, and that limit in
    // seconds (None, 0: not known).
    enum class TimeLimit { None, Statement, Login };
    TimeLimit timeLimit() const { return m_timeLimit; }
    int timeLimitSeconds() const { return m_timeLimitSeconds; }
    void setTimeLimit(TimeLimit which, int seconds)
    {
        m_timeLimit = which;
        m_timeLimitSeconds = seconds;
    }

private:
    Kind m_kind;
    QString m_message;
    int m_number;
    int m_severity;
    int m_state;
    int m_line;
    int m_osError = 0;
    TimeLimit m_timeLimit = TimeLimit::None;
    int m_timeLimitSeconds = 0;
};

} // namespace data
