// The program's side of the detail benchmark, in a process of its own for
// each run as the shell's is: a connection to the embedded company database,
// one batch opened through data::Query as a window opens it, then the same
// again, timed from inside with the clocks the shell's .timer reads; or,
// with --sort FIELD, the opened result sorted on the client by that field,
// timed the same way (after a first sort and a sort back to the key).
//
//   qkvtbom-bench-detail-query --data DIR --batch FILE [--sort FIELD]
//
// Prints "rows R cpu SECONDS wall SECONDS" of the timed run.
#include "BenchSupport.h"
#include "CompanyConnection.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dir, batchFile, sortField;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--data"))
            dir = QFileInfo(args[i + 1]).absoluteFilePath();
        else if (args[i] == QLatin1String("--batch"))
            batchFile = args[i + 1];
        else if (args[i] == QLatin1String("--sort"))
            sortField = args[i + 1];
    }
    QFile batch(batchFile);
    if (dir.isEmpty() || !batch.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: qkvtbom-bench-detail-query --data DIR --batch FILE [--sort FIELD]\n");
        return 2;
    }
    const QStringList lines = QString::fromUtf8(batch.readAll()).split(QStringLiteral("\r\n"));
    try {
        data::Connection connection;
        bench::useCompany(connection, dir, QStringLiteral("A01"));
        data::Query query;
        query.setConnection(&connection);
        query.openWith(lines); // the connection, the file's twins if it lacks them, the catalog
        bench::Sample timed;
        if (sortField.isEmpty()) {
            query.close();
            timed = bench::timeIt([&] { query.openWith(lines); });
        } else {
            const int field = query.fieldIndex(sortField), key = query.fieldIndex(QStringLiteral("MF001"));
            query.sortRows(field, data::SortOrder::Ascending);
            query.sortRows(key, data::SortOrder::Ascending);
            timed = bench::timeIt([&] { query.sortRows(field, data::SortOrder::Ascending); });
        }
        std::printf("rows %d cpu %.6f wall %.6f\n", query.recordCount(), timed.cpu, timed.wall);
    } catch (const data::DataError &e) {
        std::fprintf(stderr, "qkvtbom-bench-detail-query: Msg %d: %s\n", e.number(), qPrintable(e.message()));
        return 1;
    }
    return 0;
}
