// qkvtbom-tds-testserver: serves the embedded engine's databases over TDS on
// 127.0.0.1 so that the SQL Server path can be tried without a SQL Server.

#include "TdsServer.h"

#include "data/embedded/EmbeddedDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: qkvtbom-tds-testserver --port N --data DIR --login NAME:PASSWORD\n"
                 "       [--default-database NAME] [--delay-ms N] [--drop-after-rows N] [--refuse-logins]\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    tdsserver::ServerOptions options;
    int port = -1;
    bool haveLogin = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        bool ok = true;
        if (a == QLatin1String("--port") && value(v))
            port = v.toInt(&ok);
        else if (a == QLatin1String("--data") && value(v))
            options.dataDir = QDir(v).absolutePath();
        else if (a == QLatin1String("--login") && value(v)) {
            const qsizetype colon = v.indexOf(QLatin1Char(':'));
            ok = colon > 0;
            options.login = v.left(colon);
            options.password = v.mid(colon + 1);
            haveLogin = ok;
        } else if (a == QLatin1String("--default-database") && value(v))
            options.defaultDatabase = v;
        else if (a == QLatin1String("--delay-ms") && value(v))
            options.delayMs = v.toInt(&ok);
        else if (a == QLatin1String("--drop-after-rows") && value(v))
            options.dropAfterRows = v.toLongLong(&ok);
        else if (a == QLatin1String("--refuse-logins"))
            options.refuseLogins = true;
        else
            ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (port < 0 || port > 65535 || options.dataDir.isEmpty() || !haveLogin) {
        usage();
        return 2;
    }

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
