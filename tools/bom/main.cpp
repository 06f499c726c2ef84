// qkvtbom-bom: BOM analysis at a date, on either driver.
//
//   qkvtbom-bom [-S server] [-U login] -d company explode ITEM --date yyyymmdd [--qty N]
//   qkvtbom-bom [-S server] [-U login] -d company where-used COMPONENT --date yyyymmdd
//   qkvtbom-bom [-S server] [-U login] -d company usage ITEM --date yyyymmdd --qty N [--bonded-only]
//   with [-t seconds] [-l seconds] [-N off|request|require] [-C]
//
// Server, login, password and connection options as qkvtbom-sql takes them. Output: a header
// line of column names, then one tab-separated line a row; the quantity is
// the last column (explode: for N units, N being the standard batch unless
// given; where-used: the component per unit of that item; usage: the total
// for N units). A tab, line break or backslash inside a value is written
// \t, \n, \r or \\. Cut branches (a cycle, the depth limit) are noted on
// stderr. An unknown item, a bad date or a failing statement prints the
// reason on stderr and exits with 1; a bad command line exits with 2.

#include "analysis/AnalysisError.h"
#include "analysis/AnalysisStatements.h"
#include "analysis/AnalysisTables.h"
#include "analysis/BomAnalysis.h"
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "data/ConnectionString.h"
#include "data/CoreDumps.h"
#include "data/DataError.h"
#include "data/ResultSet.h"
#include "EncryptionOption.h"
#include "TerminalPassword.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <string>

namespace {

int usage(const QCommandLineParser &parser, const QString &message = QString())
{
    if (!message.isEmpty())
        std::fprintf(stderr, "qkvtbom-bom: %s\n", message.toLocal8Bit().constData());
    const QString help = parser.helpText();
    const qsizetype options = help.indexOf(QLatin1String("Options:"));
    std::fprintf(stderr,
                 "usage: qkvtbom-bom [-S server] [-U login] -d company explode ITEM --date yyyymmdd [--qty N]\n"
                 "       qkvtbom-bom [-S server] [-U login] -d company where-used COMPONENT --date yyyymmdd\n"
                 "       qkvtbom-bom [-S server] [-U login] -d company usage ITEM --date yyyymmdd --qty N [--bonded-only]\n"
                 "                   [-t query seconds] [-l login seconds] [-N off|request|require] [-C]\n"
                 "  -S an absolute folder uses the embedded engine; the password of a SQL Server\n"
                 "     login comes from SQLCMDPASSWORD or is asked for on the terminal.\n\n%s",
                 (options >= 0 ? help.mid(options) : help).toLocal8Bit().constData());
    return 2;
}

void appendEscaped(std::string &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    for (char c : utf8) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
}

void print(const data::ResultSet &table)
{
    std::string out;
    for (int c = 0; c < table.columnCount(); ++c) {
        if (c)
            out += '\t';
        appendEscaped(out, table.columns()[std::size_t(c)].name);
    }
    out += '\n';
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                out += '\t';
            appendEscaped(out, table.text(r, c));
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void noteCuts(analysis::Marks marks)
{
    if (marks & analysis::Cycle)
        std::fprintf(stderr, "qkvtbom-bom: note: a cycle was found; the repeated item is marked and its branch stops there\n");
    if (marks & analysis::DepthLimit)
        std::fprintf(stderr, "qkvtbom-bom: note: the BOM goes deeper than %d levels; the rows at the limit are marked\n",
                     analysis::MaxLevels);
}

} // namespace

int main(int argc, char **argv)
{
    data::disableCoreDumps();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qkvtbom"));
    QCoreApplication::setApplicationName(QStringLiteral("qkvtbom"));

    QCommandLineParser parser;
    const auto option = [](const QStringList &names, const char *description, const char *valueName = "") {
        return QCommandLineOption(names, QString::fromUtf8(description), QString::fromUtf8(valueName));
    };
    const QCommandLineOption serverOption =
        option({QStringLiteral("S")}, "Server: host, host,port, host\\instance, or a folder.", "server");
    const QCommandLineOption loginOption = option({QStringLiteral("U")}, "Login.", "login");
    const QCommandLineOption databaseOption = option({QStringLiteral("d")}, "Company database (A01, Vostra).", "company");
    const QCommandLineOption dateOption = option({QStringLiteral("date")}, "The date, yyyymmdd.", "yyyymmdd");
    const QCommandLineOption quantityOption =
        option({QStringLiteral("qty")}, "Units to produce (explode: the standard batch by default).", "N");
    const QCommandLineOption bondedOption =
        option({QStringLiteral("bonded-only")}, "usage: only bonded materials (flag Y, any case).");
    const QCommandLineOption queryTimeoutOption =
        option({QStringLiteral("t")}, "Seconds the statement may take (0, the default: no limit).", "seconds");
    const QCommandLineOption loginTimeoutOption =
        option({QStringLiteral("l")}, "Seconds the login may take (15 by default).", "seconds");
    const QCommandLineOption encryptOption =
        option({QStringLiteral("N")}, "Encryption: off, request or require (the settings file's, request by default).",
               "mode");
    const QCommandLineOption trustOption =
        option({QStringLiteral("C")}, "Trust the server's certificate though no authority vouches for it.");
    const QCommandLineOption passwordOption =
        option({QStringLiteral("P")}, "Not supported: use SQLCMDPASSWORD or the prompt.", "password");
    const QCommandLineOption helpOption =
        option({QStringLiteral("?"), QStringLiteral("h"), QStringLiteral("help")}, "This help.");
    parser.addOptions({serverOption, loginOption, databaseOption, dateOption, quantityOption, bondedOption,
                       queryTimeoutOption, loginTimeoutOption, encryptOption, trustOption, passwordOption,
                       helpOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return usage(parser, parser.errorText());
    if (parser.isSet(helpOption)) {
        usage(parser);
        return 0;
    }
    if (parser.isSet(passwordOption))
        return usage(parser, QStringLiteral("-P is not supported: a password on the command line is visible to every "
                                            "user; use SQLCMDPASSWORD or the prompt"));

    const QStringList words = parser.positionalArguments();
    const QString command = words.value(0);
    if (command != QLatin1String("explode") && command != QLatin1String("where-used")
        && command != QLatin1String("usage"))
        return usage(parser, QStringLiteral("give one of explode, where-used, usage"));
    // Not echoed: a stray word may be a password typed in the wrong place.
    if (words.size() != 2)
        return usage(parser, QStringLiteral("%1 takes exactly one item number").arg(command));
    const QString &item = words.at(1);
    if (!parser.isSet(dateOption))
        return usage(parser, QStringLiteral("--date is required"));
    if (command == QLatin1String("usage") && !parser.isSet(quantityOption))
        return usage(parser, QStringLiteral("usage needs --qty"));
    if (command == QLatin1String("where-used") && parser.isSet(quantityOption))
        return usage(parser, QStringLiteral("where-used takes no --qty"));
    if (parser.isSet(bondedOption) && command != QLatin1String("usage"))
        return usage(parser, QStringLiteral("--bonded-only belongs to usage"));
    if (!parser.isSet(databaseOption))
        return usage(parser, QStringLiteral("-d is required"));
    auto seconds = [&](const QCommandLineOption &o, int fallback, int *out) {
        *out = fallback;
        if (!parser.isSet(o))
            return true;
        bool ok = false;
        const int v = parser.value(o).toInt(&ok);
        if (!ok || v < 0 || v > 65535)
            return false;
        *out = v;
        return true;
    };
    int queryTimeout = 0, loginTimeout = 15;
    if (!seconds(queryTimeoutOption, 0, &queryTimeout))
        return usage(parser, QStringLiteral("-t needs a number of seconds"));
    if (!seconds(loginTimeoutOption, 15, &loginTimeout))
        return usage(parser, QStringLiteral("-l needs a number of seconds"));
    data::ConnectionOptions options = data::SettingsStore::loadOptions();
    options.loginTimeoutSeconds = loginTimeout;
    options.commandTimeoutSeconds = queryTimeout;
    if (parser.isSet(encryptOption) && !tools::parseEncryption(parser.value(encryptOption), &options.encryption))
        return usage(parser, QStringLiteral("-N takes off, request or require"));
    if (parser.isSet(trustOption))
        options.trustServerCertificate = true;

    const QString date = parser.value(dateOption);
    double quantity = 0;
    try {
        analysis::checkDate(date);
        if (parser.isSet(quantityOption))
            quantity = analysis::parseAmount(parser.value(quantityOption));
    } catch (const analysis::AnalysisError &e) {
        std::fprintf(stderr, "qkvtbom-bom: %s\n", e.message().toUtf8().constData());
        return 1;
    }

    QString server = parser.value(serverOption), login = parser.value(loginOption);
    if (!parser.isSet(serverOption)) {
        const data::ConnectionSettings stored = data::SettingsStore::load();
        server = stored.DbServer;
        if (!parser.isSet(loginOption))
            login = stored.DbLogin;
    }
    if (server.isEmpty())
        return usage(parser, QStringLiteral("no server: give -S (or set DbServer in the settings file)"));
    if (!QDir::isAbsolutePath(server) && QFileInfo(server).isDir())
        server = QFileInfo(server).absoluteFilePath();
    data::ConnectionSettings settings;
    settings.DbServer = server;
    settings.DbLogin = login;
    if (!data::SettingsStore::isEmbedded(server) && !tools::takePassword(&settings.DbPassword)) {
        std::fprintf(stderr, "qkvtbom-bom: no terminal to ask for the password on; set SQLCMDPASSWORD\n");
        return 1;
    }

    data::Connection connection;
    connection.setLoginPrompt(false);
    connection.setConnectionString(data::buildConnectionString(settings, parser.value(databaseOption)));
    settings.DbPassword.fill(QLatin1Char('\0'));
    connection.setOptions(options);

    try {
        connection.open();
        if (command == QLatin1String("where-used")) {
            const analysis::WhereUsed result = analysis::whereUsed(connection, item, date);
            print(*analysis::whereUsedTable(result));
            noteCuts(result.marks);
        } else {
            const analysis::Explosion tree = analysis::explode(connection, item, date);
            if (!parser.isSet(quantityOption))
                quantity = tree.topBatchDivisor();
            if (command == QLatin1String("explode")) {
                print(*analysis::explosionTable(tree, quantity));
                noteCuts(tree.marks);
            } else {
                const analysis::Usage sums = analysis::buildUsage(tree);
                print(*analysis::usageTable(sums, quantity, parser.isSet(bondedOption)));
                noteCuts(sums.incomplete);
            }
        }
    } catch (const analysis::AnalysisError &e) {
        std::fprintf(stderr, "qkvtbom-bom: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "Msg %d, Level %d, State %d, Line %d\n%s\n", e.number(), e.severity(), e.state(),
                     e.line(), e.message().toUtf8().constData());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-bom: %s\n", e.what());
        return 1;
    }
    return 0;
}
