// The BOM analysis over SQL Server's protocol: the test server serving the
// embedded engine's files, the FreeTDS driver reading them. Each statement
// must give the same rows, and so the same tree and lists, as the embedded
// engine gives directly.

#include "TestServerProcess.h"

#include "analysis/AnalysisFixture.h"
#include "analysis/AnalysisStatements.h"
#include "analysis/BomAnalysis.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Query.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kLogin = QStringLiteral("sa");
const QString kPassword = QStringLiteral("Demo-Pw1");

// Sub-assemblies two deep, a batch of zero, keys in other cases and with
// trailing blanks, versions by date, a line expiring, a cycle.
const char *const Rows = R"(
H|top|10|01|20050101
L|TOP  |20050101|sub|10|0.5|10.5||
L|Top|20050101|M-1|4|0|4||20050630
L|top|20050101|X-9|1|0|1||
H|SUB  |0|01|20050101
L|Sub|20050101|m-1  |4|0.04|4.04||
L|Sub|20050101|deep|1|0|1||
H|SUB|2|02|20050601
L|SUB|20050601|M-2|3|0|3||
H|deep|5|01|20050101
L|deep|20050101|M-2|2|0|2||
H|A|1|01|20050101
L|A|20050101|B|1|0|1||
H|B|1|01|20050101
L|B|20050101|A|1|0|1||
L|B|20050101|M-1|1|0|1||
C|top|Y
C|SUB|Y
C|deep|N
C|m-1|y
C|M-2|N
C|A|Y
C|B|Y
)";

} // namespace

class TestSqlServerAnalysis : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TestServerProcess m_server;

    std::unique_ptr<data::Connection> connect(const QString &server) const
    {
        data::ConnectionSettings s;
        s.DbServer = server;
        s.DbLogin = kLogin;
        s.DbPassword = kPassword;
        auto c = std::make_unique<data::Connection>();
        c->setConnectionString(data::buildConnectionString(s, QStringLiteral("A01")));
        c->open();
        return c;
    }

    static QStringList dump(const data::Query &q)
    {
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c) {
                const auto v = q.value(r, c);
                cells << (v ? *v : QStringLiteral("<null>"));
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        testsupport::writeCompany(m_dir.filePath(QStringLiteral("A01.sqlite")), QString::fromUtf8(Rows));
        QVERIFY2(m_server.start(m_dir.path(), kLogin + QLatin1Char(':') + kPassword), qPrintable(m_server.error()));
        data::Connection::setDefaultTimeouts(5, 20);
    }

    void sameOnBothDrivers_data()
    {
        QTest::addColumn<bool>("whereUsed");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected"); // worked out by hand, as the embedded engine must give it too
        // top per 10: sub 10.5/10 = 1.05; SUB's batch 0 counts as 1: m-1 4.04 and deep 1 per sub;
        // deep: 2/5 of M-2. Up from M-1: B uses it and A uses B, which uses A again; SUB uses
        // 4.04 of it, top 0.4 itself and 1.05 × 4.04 through SUB.
        QTest::newRow("explosion, two levels, batch of zero") << false << "TOP" << "20050101"
            << "M-1 0.4/0.4\nsub 1.05/1\n  deep 1.05/1 [批量視為1]\n    M-2 0.42/0.4\n"
               "  m-1   4.242/4 [批量視為1]\nX-9 0.1/0.1 [無品號資料]";
        QTest::newRow("explosion, another version, a line expired") << false << "top" << "20050630"
            << "sub 1.05/1\n  M-2 1.575/1.5\nX-9 0.1/0.1 [無品號資料]";
        QTest::newRow("explosion, a cycle") << false << "A" << "20050101" << "B 1/1\n  A 1/1 [循環]\n  M-1 1/1";
        QTest::newRow("where-used through keys of other cases") << true << "M-1" << "20050101"
            << "1 B 1 [循環]\n1 SUB   4.04 [批量視為1]\n1 top 4.642 top [批量視為1]\n2 A 1";
        QTest::newRow("where-used two levels up") << true << "m-2" << "20050101" << "1 deep 0.4\n2 SUB   0.4 [批量視為1]\n3 top 0.42 top [批量視為1]";
    }
    void sameOnBothDrivers()
    {
        QFETCH(bool, whereUsed);
        QFETCH(QString, item);
        QFETCH(QString, date);
        QFETCH(QString, expected);
        const auto embedded = connect(m_dir.path());
        const auto remote = connect(m_server.dataSource());

        // The statement's rows, cell by cell.
        const QStringList statement = whereUsed ? analysis::whereUsedStatement(item, date)
                                                : analysis::explosionStatement(item, date);
        data::Query local, far;
        local.setConnection(embedded.get());
        local.openWith(statement);
        far.setConnection(remote.get());
        far.openWith(statement);
        QCOMPARE(dump(far), dump(local));

        // And what the window and the command line make of them.
        for (data::Connection *c : {embedded.get(), remote.get()}) {
            const QString shown = whereUsed ? testsupport::render(analysis::whereUsed(*c, item, date))
                                            : testsupport::render(analysis::explode(*c, item, date));
            QCOMPARE(shown, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlServerAnalysis)
#include "tst_sqlserver_analysis.moc"
