// qkvtbom-bom run as a process on the demo databases: the three lists as
// tab-separated rows (item first, quantity last), the same on the SQL
// Server path with the password taken as qkvtbom-sql takes it, and a clear
// error with a non-zero exit for what it cannot answer.

#include "DemoData.h"
#include "sqlserver/TestServerProcess.h"
#include "support/ToolRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = testsupport::ToolRun;

const QString Tool = QStringLiteral(QKV_BINARY_DIR "/bin/qkvtbom-bom");

Run runTool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    return testsupport::runTool(Tool, args, env);
}

// One column of the output, by its name in the header line.
QStringList column(const QString &out, const QString &name)
{
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const int c = int(lines.takeFirst().split(QLatin1Char('\t')).indexOf(name));
    QStringList values;
    for (const QString &line : std::as_const(lines))
        values << line.split(QLatin1Char('\t')).value(c, QStringLiteral("<none>"));
    return values;
}

} // namespace

class TestBomTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        demo::writeDemoData(m_dir.path().toStdString());
        QVERIFY2(QFile::exists(Tool), qPrintable(Tool));
    }

    // tests/fixtures/DEMO_DATA.md, worked out by hand.
    void lists_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("quantities");
        const QString date = QStringLiteral("--date"), day = QStringLiteral("20051010");
        QTest::newRow("explode for the standard batch")
            << QStringList{QStringLiteral("explode"), QStringLiteral("NB-700"), date, day}
            << "LEVEL\tITEM\tNAME\tSIZE\tUNIT\tBONDED\tPER_UNIT\tACTUAL\tLOSS\tVERSION\tFROM\tUNTIL\tMARKS\tQTY"
            << QStringList{QStringLiteral("M-1005"), QStringLiteral("M-1006"), QStringLiteral("p-150"), QStringLiteral("M-1006"),
                           QStringLiteral("SA-100"), QStringLiteral("M-1001"), QStringLiteral("M-1004"), QStringLiteral("P-100"),
                           QStringLiteral("M-1001"), QStringLiteral("M-1002"), QStringLiteral("M-2001  ")}
            << QStringList{QStringLiteral("10.2"), QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("0.02"),
                           QStringLiteral("10"), QStringLiteral("10.2"), QStringLiteral("10.1"), QStringLiteral("10.1"),
                           QStringLiteral("0.51005"), QStringLiteral("3.0906"), QStringLiteral("1.01")};
        QTest::newRow("explode for one") << QStringList{QStringLiteral("explode"), QStringLiteral("NB-700"), date, day,
                                                        QStringLiteral("--qty"), QStringLiteral("1")}
                                         << QString()
                                         << QStringList{}
                                         << QStringList{QStringLiteral("1.02"), QStringLiteral("1"), QStringLiteral("1"),
                                                        QStringLiteral("0.002"), QStringLiteral("1"), QStringLiteral("1.02"),
                                                        QStringLiteral("1.01"), QStringLiteral("1.01"), QStringLiteral("0.051005"),
                                                        QStringLiteral("0.30906"), QStringLiteral("0.101")};
        QTest::newRow("where-used") << QStringList{QStringLiteral("where-used"), QStringLiteral("M-1001"), date, day}
                                    << "ITEM\tNAME\tSIZE\tUNIT\tLEVEL\tTOP\tVERSION\tDATE\tMARKS\tQTY"
                                    << QStringList{QStringLiteral("P-100   "), QStringLiteral("Q-900"), QStringLiteral("SA-100"),
                                                   QStringLiteral("NB-700")}
                                    << QStringList{QStringLiteral("0.0505"), QStringLiteral("0.034"), QStringLiteral("1.071005"),
                                                   QStringLiteral("1.071005")};
        QTest::newRow("usage, bonded only")
            << QStringList{QStringLiteral("usage"), QStringLiteral("NB-700"), date, day, QStringLiteral("--qty"),
                           QStringLiteral("10"), QStringLiteral("--bonded-only")}
            << "ITEM\tNAME\tSIZE\tUNIT\tBONDED\tPER_UNIT\tACTUAL\tLOSS\tMARKS\tQTY"
            << QStringList{QStringLiteral("M-1001"), QStringLiteral("M-2001")}
            << QStringList{QStringLiteral("10.71005"), QStringLiteral("1.01")};
        QTest::newRow("usage on a later date sums the two spellings of M-2001")
            << QStringList{QStringLiteral("usage"), QStringLiteral("nb-700"), date, QStringLiteral("20051201"),
                           QStringLiteral("--qty"), QStringLiteral("10"), QStringLiteral("--bonded-only")}
            << QString() << QStringList{QStringLiteral("M-1001"), QStringLiteral("M-2001")}
            << QStringList{QStringLiteral("10.71005"), QStringLiteral("21.01")};
    }
    void lists()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, header);
        QFETCH(QStringList, items);
        QFETCH(QStringList, quantities);
        const Run r = runTool(QStringList{QStringLiteral("-S"), m_dir.path(), QStringLiteral("-d"), QStringLiteral("A01")} + args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!header.isEmpty())
            QCOMPARE(lines.value(0), header);
        const bool explode = args.first() == QLatin1String("explode");
        if (!items.isEmpty())
            QCOMPARE(column(r.out, explode ? QStringLiteral("ITEM") : lines.value(0).section(QLatin1Char('\t'), 0, 0)), items);
        // The quantity is the last column.
        QStringList last;
        for (const QString &line : lines.mid(1))
            last << line.section(QLatin1Char('\t'), -1);
        QCOMPARE(last, quantities);
    }

    // The same rows through SQL Server's protocol, the password from
    // SQLCMDPASSWORD; it shows nowhere.
    void sqlServerPath()
    {
        TestServerProcess server;
        const QString password = QStringLiteral("Bom-Pw-7e1");
        QVERIFY2(server.start(m_dir.path(), QStringLiteral("sa:") + password), qPrintable(server.error()));
        const QStringList args = {QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("explode"),
                                  QStringLiteral("NB-700"), QStringLiteral("--date"), QStringLiteral("20051201")};
        const Run local = runTool(QStringList{QStringLiteral("-S"), m_dir.path()} + args);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SQLCMDPASSWORD"), password);
        env.insert(QStringLiteral("TDSVER"), QStringLiteral("7.4"));
        const Run remote = runTool(QStringList{QStringLiteral("-S"), server.dataSource(), QStringLiteral("-U"), QStringLiteral("sa")} + args, env);
        QVERIFY2(remote.exitCode == 0, qPrintable(remote.err));
        QCOMPARE(remote.out, local.out);
        QVERIFY(!remote.out.contains(password) && !remote.err.contains(password));

        env.insert(QStringLiteral("SQLCMDPASSWORD"), QStringLiteral("wrong"));
        const Run refused = runTool(QStringList{QStringLiteral("-S"), server.dataSource(), QStringLiteral("-U"), QStringLiteral("sa")} + args, env);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Login failed")), qPrintable(refused.err));
        QVERIFY(!refused.err.contains(QStringLiteral("wrong")));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString date = QStringLiteral("--date");
        QTest::newRow("unknown item") << QStringList{QStringLiteral("explode"), QStringLiteral("NOPE"), date, QStringLiteral("20051010")}
                                      << 1 << "qkvtbom-bom: 主件品號「NOPE」沒有 BOM 表頭。";
        QTest::newRow("before the first version")
            << QStringList{QStringLiteral("usage"), QStringLiteral("NB-700"), date, QStringLiteral("20050101"), QStringLiteral("--qty"), QStringLiteral("1")}
            << 1 << "qkvtbom-bom: 主件品號「NB-700」在 20050101 沒有生效的版本。";
        QTest::newRow("unknown component") << QStringList{QStringLiteral("where-used"), QStringLiteral("NOPE"), date, QStringLiteral("20051010")}
                                           << 1 << "qkvtbom-bom: 品號「NOPE」不存在。";
        QTest::newRow("bad date") << QStringList{QStringLiteral("explode"), QStringLiteral("NB-700"), date, QStringLiteral("20051310")}
                                  << 1 << "qkvtbom-bom: 日期「20051310」不是有效的日期（格式 yyyymmdd，例如 20051001）。";
        QTest::newRow("bad quantity") << QStringList{QStringLiteral("usage"), QStringLiteral("NB-700"), date, QStringLiteral("20051010"), QStringLiteral("--qty"), QStringLiteral("0")}
                                      << 1 << "qkvtbom-bom: 數量「0」必須是大於 0 的數字。";
        QTest::newRow("no date") << QStringList{QStringLiteral("explode"), QStringLiteral("NB-700")} << 2
                                 << "qkvtbom-bom: --date is required";
        QTest::newRow("usage without a quantity")
            << QStringList{QStringLiteral("usage"), QStringLiteral("NB-700"), date, QStringLiteral("20051010")} << 2
            << "qkvtbom-bom: usage needs --qty";
        QTest::newRow("unknown command") << QStringList{QStringLiteral("implode"), QStringLiteral("NB-700")} << 2
                                         << "qkvtbom-bom: give one of explode, where-used, usage";
        QTest::newRow("a stray word is not echoed")
            << QStringList{QStringLiteral("explode"), QStringLiteral("NB-700"), QStringLiteral("s3cret"), date, QStringLiteral("20051010")}
            << 2 << "qkvtbom-bom: explode takes exactly one item number";
        QTest::newRow("no password option") << QStringList{QStringLiteral("-P"), QStringLiteral("s3cret"), QStringLiteral("explode"), QStringLiteral("NB-700")}
                                            << 2 << "qkvtbom-bom: -P is not supported";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = runTool(QStringList{QStringLiteral("-S"), m_dir.path(), QStringLiteral("-d"), QStringLiteral("A01")} + args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(!r.err.contains(QStringLiteral("s3cret")));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestBomTool)
#include "tst_tools_bom.moc"
