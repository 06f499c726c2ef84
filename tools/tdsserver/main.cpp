// qkvtbom-tds-testserver: serves the embedded engine's databases over TDS on
// 127.0.0.1 so that the SQL Server path can be tried without a SQL Server.

#include "TdsServer.h"

#include "data/CoreDumps.h"
#include "data/embedded/EmbeddedDriver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

int usage(const QString &message)
{
    std::fprintf(stderr,
                 "qkvtbom-tds-testserver: %s\n"
                 "usage: qkvtbom-tds-testserver --port N --data DIR --login NAME:PASSWORD\n"
                 "       [--default-database NAME] [--delay-ms N] [--drop-after-rows N] [--refuse-logins]\n"
                 "       [--trickle-rows-ms N] [--never-end] [--trickle-login-ms N] [--flood] [--endless-value]\n"
                 "       [--ignore-attention]\n"
                 "       [--tls-certificate FILE --tls-key FILE]\n",
                 message.toLocal8Bit().constData());
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    data::disableCoreDumps();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const auto option = [](const char *name, const char *description, const char *valueName = "") {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description),
                                  QString::fromLatin1(valueName));
    };
    const QCommandLineOption portOption = option("port", "Loopback port to listen on; 0 picks a free one.", "N");
    const QCommandLineOption dataOption = option("data", "Folder of the embedded databases served.", "DIR");
    const QCommandLineOption loginOption = option("login", "The one login accepted.", "NAME:PASSWORD");
    const QCommandLineOption databaseOption =
        option("default-database", "Database of a login that names none (master by default).", "NAME");
    const QCommandLineOption delayOption = option("delay-ms", "Wait before answering each batch.", "N");
    const QCommandLineOption dropOption =
        option("drop-after-rows", "Close the connection once a batch has sent N rows.", "N");
    const QCommandLineOption refuseOption = option("refuse-logins", "Answer every login with \"Login failed\".");
    const QCommandLineOption trickleRowsOption =
        option("trickle-rows-ms", "Send each row in a packet of its own, N ms after the one before.", "N");
    const QCommandLineOption neverEndOption =
        option("never-end", "Stop each reply after its rows without ending it; answer nothing more.");
    const QCommandLineOption trickleLoginOption =
        option("trickle-login-ms", "Send the login reply one byte at a time, N ms apart.", "N");
    const QCommandLineOption floodOption = option("flood", "Answer every batch with rows that never end.");
    const QCommandLineOption endlessValueOption =
        option("endless-value", "Answer every batch with one NVARCHAR(MAX) value that never ends.");
    const QCommandLineOption ignoreAttentionOption =
        option("ignore-attention", "Never acknowledge an attention (a cancel).");
    const QCommandLineOption certificateOption =
        option("tls-certificate", "PEM certificate: offer TLS and encrypt sessions.", "FILE");
    const QCommandLineOption keyOption = option("tls-key", "PEM private key of the certificate.", "FILE");
    parser.addOptions({portOption, dataOption, loginOption, databaseOption, delayOption, dropOption, refuseOption,
                       trickleRowsOption, neverEndOption, trickleLoginOption, floodOption, endlessValueOption,
                       ignoreAttentionOption, certificateOption, keyOption});
    if (!parser.parse(app.arguments()))
        return usage(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument"));
    if (!parser.isSet(portOption) || !parser.isSet(dataOption) || !parser.isSet(loginOption))
        return usage(QStringLiteral("--port, --data and --login are needed"));

    tdsserver::ServerOptions options;
    bool ok = true;
    int port = parser.value(portOption).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return usage(QStringLiteral("--port needs a port number"));
    options.dataDir = QDir(parser.value(dataOption)).absolutePath();
    const QString login = parser.value(loginOption);
    const qsizetype colon = login.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return usage(QStringLiteral("--login needs NAME:PASSWORD"));
    options.login = login.left(colon);
    options.password = login.mid(colon + 1);
    if (parser.isSet(databaseOption))
        options.defaultDatabase = parser.value(databaseOption);
    if (parser.isSet(delayOption)) {
        options.delayMs = parser.value(delayOption).toInt(&ok);
        if (!ok)
            return usage(QStringLiteral("--delay-ms needs a number"));
    }
    if (parser.isSet(dropOption)) {
        options.dropAfterRows = parser.value(dropOption).toLongLong(&ok);
        if (!ok)
            return usage(QStringLiteral("--drop-after-rows needs a number"));
    }
    options.refuseLogins = parser.isSet(refuseOption);
    for (const auto &[opt, out] : {std::pair{&trickleRowsOption, &options.trickleRowsMs},
                                   std::pair{&trickleLoginOption, &options.trickleLoginMs}}) {
        if (parser.isSet(*opt)) {
            *out = parser.value(*opt).toInt(&ok);
            if (!ok || *out < 0)
                return usage(QStringLiteral("--%1 needs a number").arg(opt->names().constFirst()));
        }
    }
    options.neverEnd = parser.isSet(neverEndOption);
    options.flood = parser.isSet(floodOption);
    options.endlessValue = parser.isSet(endlessValueOption);
    options.ignoreAttention = parser.isSet(ignoreAttentionOption);
    if (parser.isSet(certificateOption) != parser.isSet(keyOption))
        return usage(QStringLiteral("--tls-certificate and --tls-key go together"));
    options.certificateFile = parser.value(certificateOption);
    options.privateKeyFile = parser.value(keyOption);

    std::signal(SIGPIPE, SIG_IGN);
    tdsserver::TdsServer server(options, [] { return data::createEmbeddedDriver(); });
    try {
        port = server.listen(port);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qkvtbom-tds-testserver: %s\n", e.what());
        return 1;
    }
    std::printf("listening on %d\n", port);
    std::fflush(stdout);
    server.run();
    return 0;
}
