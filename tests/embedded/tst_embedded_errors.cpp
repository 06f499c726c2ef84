// SQLite's failures as the server's errors: the mapping alone, without a
// connection.
#include "data/embedded/ErrorMapping.h"
#include "data/embedded/tsql/Runtime.h"

#include <sqlite3.h>

#include <QTest>

using data::embedded::ErrorContext;
using data::embedded::serverError;
using data::embedded::SqliteFailure;

// Hands made-up SQLite failures to serverError and compares the message, number, severity and line
// of the DataError that comes back. mapping_data lists the failures with the expected error, and
// mapping runs once per row with one fixed context: database A01, verb UPDATE and a table T whose
// primary key is a and b. Several expected texts are built from that context, so the two must be
// changed together.
class EmbeddedErrors : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
};

void EmbeddedErrors::mapping_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("text");
    // A runtime error carries its number inside SQLite's message text: the prefix, 8134, a colon,
    // then the words. The mapping has to take these apart again.
    const QString runtime = QString::fromLatin1(data::tsql::kErrorPrefix) + QStringLiteral("8134:Divide by zero error encountered.");
    QTest::newRow("raised by a function") << SQLITE_ERROR << runtime << 8134 << 16
                                          << QStringLiteral("Divide by zero error encountered.");
    // SQLite names only T.c; the database in 'A01.dbo.T' and the closing "UPDATE fails" come from
    // the context.
    QTest::newRow("not null") << SQLITE_CONSTRAINT_NOTNULL << QStringLiteral("NOT NULL constraint failed: T.c") << 515 << 16
                              << QStringLiteral("Cannot insert the value NULL into column 'c', table 'A01.dbo.T'; column "
                                                "does not allow nulls. UPDATE fails.");
    // SQLite lists the columns and not which key failed. Here a and b equal the primary key the
    // context gives for T; in the next row c does not, so the same number 2627 gets the UNIQUE KEY
    // text.
    QTest::newRow("primary key by its columns")
        << SQLITE_CONSTRAINT_UNIQUE << QStringLiteral("UNIQUE constraint failed: T.a, T.b") << 2627 << 14
        << QStringLiteral("Violation of PRIMARY KEY constraint. Cannot insert duplicate key in object 'dbo.T'.");
    QTest::newRow("unique key") << SQLITE_CONSTRAINT_UNIQUE << QStringLiteral("UNIQUE constraint failed: T.c") << 2627 << 14
                                << QStringLiteral("Violation of UNIQUE KEY constraint. Cannot insert duplicate key in object 'dbo.T'.");
    // An extended result code keeps the basic one in its low byte, so this one still has to count
    // as SQLITE_BUSY.
    QTest::newRow("busy, any extended code") << SQLITE_BUSY_SNAPSHOT << QStringLiteral("database is locked") << 1222 << 16
                                             << QStringLiteral("Lock request time out period exceeded.");
    QTest::newRow("interrupted") << SQLITE_INTERRUPT << QStringLiteral("interrupted") << 0 << 16
                                 << QStringLiteral("Query timeout expired");
    QTest::newRow("too deep for SQLite") << SQLITE_ERROR << QStringLiteral("parser stack overflow") << 191 << 15
                                         << QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite "
                                                           "the query or break it up into smaller queries.");
    QTest::newRow("anything else keeps SQLite's text") << SQLITE_ERROR << QStringLiteral("no such function: f") << 0 << 16
                                                       << QStringLiteral("no such function: f");
}

void EmbeddedErrors::mapping()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(int, number);
    QFETCH(int, severity);
    QFETCH(QString, text);
    ErrorContext context;
    context.database = QStringLiteral("A01");
    context.verb = QStringLiteral("UPDATE");
    // Any table but T gets an empty list, meaning no known primary key.
    context.primaryKey = [](const QString &table) {
        return table == QLatin1String("T") ? QStringList{QStringLiteral("a"), QStringLiteral("b")} : QStringList{};
    };
    // The 7 is the statement's line and must come out unchanged in e.line().
    const data::DataError e = serverError(SqliteFailure{code, message}, context, 7);
    QCOMPARE(e.message(), text);
    QCOMPARE(e.number(), number);
    QCOMPARE(e.severity(), severity);
    QCOMPARE(e.line(), 7);
}

QTEST_GUILESS_MAIN(EmbeddedErrors)
#include "tst_embedded_errors.moc"
