// The program's side of the browse benchmark as a whole process: a
// connection to the embedded company database, then one batch opened
// through data::Query, as a window opens its browse result.
//
//   qkvtbom-bench-browse-query --data DIR --batch FILE [--database NAME]
//
// Prints "rows R columns C text T growth G": the result's size, the bytes
// of its text, and how much the process's anonymous memory grew while the
// result was opened (the connection is opened before, outside the figure).
#include "BenchSupport.h"
#include "CompanyConnection.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Query.h"
#include "data/ResultSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir, batchFile, database = QStringLiteral("A01");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--data"))
            dir = QFileInfo(args[i + 1]).absoluteFilePath();
        else if (args[i] == QLatin1String("--batch"))
            batchFile = args[i + 1];
        else if (args[i] == QLatin1String("--database"))
            database = args[i + 1];
    }
    QFile batch(batchFile);
    if (dir.isEmpty() || !batch.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: qkvtbom-bench-browse-query --data DIR --batch FILE [--database NAME]\n");
        return 2;
    }
    try {
        data::Connection connection;
        bench::useCompany(connection, dir, database);
        connection.open();
        data::Query query;
        query.setConnection(&connection);
        const long long before = bench::anonymousBytes();
        query.openWith(QString::fromUtf8(batch.readAll()).split(QStringLiteral("\r\n")));
        const long long after = bench::anonymousBytes();
        const data::ResultSet *result = query.result();
        std::printf("rows %d columns %d text %zu growth %lld\n", result->rowCount(), result->columnCount(),
                    result->textBytes(), after - before);
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "qkvtbom-bench-browse-query: Msg %d: %s\n", e.number(), qPrintable(e.message()));
        return 1;
    }
    return 0;
}
