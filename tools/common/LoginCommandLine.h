#pragma once

#include "data/ConnectionSettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace data {
class Connection;
class DataError;
} // namespace data

namespace tools {

// An option described in UTF-8, as the tools write their descriptions.
QCommandLineOption option(const QStringList &names, const char *description, const char *valueName = "");

// The command line of a tool that logs in to a company's server: the
// options every such tool takes (-S -U -t -l -N -C, the refused -P and the
// help), its synopsis, and the steps from the arguments to a connection,
// the same in every tool. Each std::optional<int> below is the exit code
// when the command line ends the tool there (the reason printed), nothing
// to go on.
class LoginCommandLine {
public:
    // program names the tool in its messages; synopsis is the usage text
    // printed before the option list; queryTimeout describes -t.
    LoginCommandLine(const char *program, const char *synopsis, const char *queryTimeout);

    QCommandLineParser parser;
    const QCommandLineOption server, login, queryTimeout, loginTimeout, encrypt, trust, password, help;

    // "<program>: message" (when there is one), the synopsis and each
    // option as the parser describes it, on stderr. Returns 2, the exit
    // code of a bad command line.
    int usage(const QString &message = QString()) const;

    // Parses the arguments: a parse error or -P ends with usage, -h with
    // the usage and 0.
    std::optional<int> parse(const QStringList &arguments);

    // -t (no limit by default) and -l (15 s by default) into options.
    std::optional<int> readTimeouts(data::ConnectionOptions *options) const;
    // -N and -C into options, over what the settings file says.
    std::optional<int> readEncryption(data::ConnectionOptions *options) const;

    // The server and login: -S and -U, else those of the settings file (a
    // -U given keeps its login); a relative folder that exists is made
    // absolute, the embedded engine as well. For a SQL Server the password
    // is taken as takePassword() takes it.
    std::optional<int> readLogin(data::ConnectionSettings *settings) const;

private:
    const char *m_program;
    const char *m_synopsis;
};

// Sets the connection up for `database` with the given login (no login
// dialog) and options, not yet open; the password is wiped from settings
// once it is in the connection string.
void prepareConnection(data::Connection &connection, data::ConnectionSettings &settings, const QString &database,
                       const data::ConnectionOptions &options);

// A failed statement as sqlcmd prints it: "Msg N, Level L, State S, Line L"
// and the message, on stderr.
void printDataError(const data::DataError &e);

} // namespace tools
