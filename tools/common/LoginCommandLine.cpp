#include "LoginCommandLine.h"

#include "EncryptionOption.h"
#include "TerminalPassword.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DataError.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace tools {

namespace {

bool parseSeconds(const QString &text, int *seconds)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 65535)
        return false;
    *seconds = value;
    return true;
}

} // namespace

QCommandLineOption option(const QStringList &names, const char *description, const char *valueName)
{
    return QCommandLineOption(names, QString::fromUtf8(description), QString::fromUtf8(valueName));
}

LoginCommandLine::LoginCommandLine(const char *program, const char *synopsis, const char *queryTimeoutDescription)
    : server(option({QStringLiteral("S")}, "Server: host, host,port, host\\instance, or a folder.", "server")),
      login(option({QStringLiteral("U")}, "Login.", "login")),
      queryTimeout(option({QStringLiteral("t")}, queryTimeoutDescription, "seconds")),
      loginTimeout(option({QStringLiteral("l")}, "Seconds the login may take (15 by default).", "seconds")),
      encrypt(option({QStringLiteral("N")},
                     "Encryption: off, request or require (the settings file's, request by default).", "mode")),
      trust(option({QStringLiteral("C")}, "Trust the server's certificate though no authority vouches for it.")),
      // Refused: a password on the command line is visible to every user.
      password(option({QStringLiteral("P")}, "Not supported: use SQLCMDPASSWORD or the prompt.", "password")),
      help(option({QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help")}, "This help.")),
      m_program(program), m_synopsis(synopsis)
{
}

int LoginCommandLine::usage(const QString &message) const
{
    if (!message.isEmpty())
        std::fprintf(stderr, "%s: %s\n", m_program, message.toLocal8Bit().constData());
    const QString text = parser.helpText();
    const qsizetype options = text.indexOf(QLatin1String("Options:"));
    std::fprintf(stderr,
                 "%s"
                 "  -S an absolute folder uses the embedded engine; the password of a SQL Server\n"
                 "     login comes from SQLCMDPASSWORD or is asked for on the terminal.\n\n%s",
                 m_synopsis, (options >= 0 ? text.mid(options) : text).toLocal8Bit().constData());
    return 2;
}

std::optional<int> LoginCommandLine::parse(const QStringList &arguments)
{
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        usage();
        return 0;
    }
    if (parser.isSet(password))
        return usage(QStringLiteral("-P is not supported: a password on the command line is visible to every "
                                    "user; use SQLCMDPASSWORD or the prompt"));
    return std::nullopt;
}

std::optional<int> LoginCommandLine::readTimeouts(data::ConnectionOptions *options) const
{
    int query = 0; // as sqlcmd: no limit unless asked for
    int logIn = 15;
    if (parser.isSet(queryTimeout) && !parseSeconds(parser.value(queryTimeout), &query))
        return usage(QStringLiteral("-t needs a number of seconds"));
    if (parser.isSet(loginTimeout) && !parseSeconds(parser.value(loginTimeout), &logIn))
        return usage(QStringLiteral("-l needs a number of seconds"));
    options->commandTimeoutSeconds = query;
    options->loginTimeoutSeconds = logIn;
    return std::nullopt;
}

std::optional<int> LoginCommandLine::readEncryption(data::ConnectionOptions *options) const
{
    if (parser.isSet(encrypt) && !parseEncryption(parser.value(encrypt), &options->encryption))
        return usage(QStringLiteral("-N takes off, request or require"));
    if (parser.isSet(trust))
        options->trustServerCertificate = true;
    return std::nullopt;
}

std::optional<int> LoginCommandLine::readLogin(data::ConnectionSettings *settings) const
{
    QString host = parser.value(server), name = parser.value(login);
    if (!parser.isSet(server)) {
        const data::ConnectionSettings stored = data::SettingsStore::load();
        host = stored.DbServer;
        if (!parser.isSet(login))
            name = stored.DbLogin;
    }
    if (host.isEmpty())
        return usage(QStringLiteral("no server: give -S (or set DbServer in the settings file)"));
    if (!QDir::isAbsolutePath(host) && QFileInfo(host).isDir())
        host = QFileInfo(host).absoluteFilePath();
    settings->DbServer = host;
    settings->DbLogin = name;
    if (!data::SettingsStore::isEmbedded(host) && !takePassword(&settings->DbPassword)) {
        std::fprintf(stderr, "%s: no terminal to ask for the password on; set SQLCMDPASSWORD\n", m_program);
        return 1;
    }
    return std::nullopt;
}

void prepareConnection(data::Connection &connection, data::ConnectionSettings &settings, const QString &database,
                       const data::ConnectionOptions &options)
{
    connection.setLoginPrompt(false);
    connection.setConnectionString(data::buildConnectionString(settings, database));
    settings.DbPassword.fill(QLatin1Char('\0'));
    connection.setOptions(options);
}

void printDataError(const data::DataError &e)
{
    std::fprintf(stderr, "Msg %d, Level %d, State %d, Line %d\n%s\n", e.number(), e.severity(), e.state(), e.line(),
                 e.message().toUtf8().constData());
    std::fflush(stderr);
}

} // namespace tools
