// The query tool run as a process on the demo databases: its output format
// (header line, rows, NULL, "(N rows affected)", separator, several results
// and batches), its error report and exit code, and that a password never
// reaches its output.

#include "DemoData.h"
#include "sqlserver/TestServerProcess.h"
#include "support/ToolRun.h"
#include "support/ReadBack.h"

#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = testsupport::ToolRun;

const QString Tool = QStringLiteral(QKV_BINARY_DIR "/bin/qkvtbom-sql");

Run runTool(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
            const QString &workingDirectory = QString())
{
    return testsupport::runTool(Tool, args, env, workingDirectory);
}

} // namespace

class TestSqlTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        demo::writeDemoData(m_dir.path().toStdString());
        QVERIFY2(QFile::exists(Tool), qPrintable(Tool));
    }

    void output_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        const QString d = m_dir.path();
        QTest::newRow("null and Chinese text")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT MF001, MF007, MF006 FROM KVTMF WHERE MF008='20051001'")}
            << QStringLiteral("MF001\tMF007\tMF006\np-150\tNULL\t小寫品號\n(1 rows affected)\n");
        QTest::newRow("separator, two rows")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("RNQSYS"),
                           QStringLiteral("-s"), QStringLiteral("|"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT MB001, MB002 FROM RNQMB WHERE MB001 IN ('B02','Vostra') ORDER BY MB001")}
            << QStringLiteral("MB001|MB002\nB02|大同精密\nVostra|沃斯特's 國際\n(2 rows affected)\n");
        QTest::newRow("relative folder")
            << QStringList{QStringLiteral("-S"), QStringLiteral("."), QStringLiteral("-d"), QStringLiteral("Vostra"),
                           QStringLiteral("-Q"), QStringLiteral("SELECT MF001 FROM KVTMF WHERE MF008='20060201'")}
            << QStringLiteral("MF001\nVT-5001\n(1 rows affected)\n");
        QTest::newRow("empty result")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT MC001, MC002 FROM KVTMC WHERE MC001='none'")}
            << QStringLiteral("MC001\tMC002\n(0 rows affected)\n");
        QTest::newRow("USE then a select: one result")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("RNQSYS"), QStringLiteral("-Q"),
                           QStringLiteral(" USE Vostra \r\n SELECT MF001,MF008 FROM KVTMF WHERE MF007='3' ")}
            << QStringLiteral("MF001\tMF008\nHXT-R4415\t20060110\n(1 rows affected)\n");
        QTest::newRow("two results in one batch")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT MC002 FROM KVTMC WHERE MC001='M-1001'\r\n"
                                          "SELECT MF003, MF004 FROM KVTMF WHERE MF001='A-200'")}
            << QStringLiteral("MC002\n印刷電路板\n(1 rows affected)\nMF003\tMF004\n01\t2005/11/01\n(1 rows affected)\n");
    }
    void output()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const Run r = runTool(args, QProcessEnvironment::systemEnvironment(), m_dir.path());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, expected);
        QCOMPARE(r.exitCode, 0);
    }

    // A script file: batches end at lines reading GO; the first failing one
    // ends the run, after what came before it has been printed.
    void scriptWithBatches()
    {
        const QString script = m_dir.filePath(QStringLiteral("script.sql"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SELECT MB002 FROM RNQMB WHERE MB001='B02'\n"
                "  go  \n"
                "USE A01\n"
                "GO\n"
                "SELECT MC001 FROM KVTMC WHERE MC001='S-3001'\n"
                "GO\n"
                "SELECT * FROM NOSUCH\n"
                "GO\n"
                "SELECT MC001 FROM KVTMC WHERE MC001='M-1001'\n");
        f.close();
        const Run r = runTool({QStringLiteral("-S"), m_dir.path(), QStringLiteral("-d"), QStringLiteral("RNQSYS"),
                               QStringLiteral("-i"), script});
        QCOMPARE(r.out, QStringLiteral("MB002\n大同精密\n(1 rows affected)\nMC001\nS-3001\n(1 rows affected)\n"));
        QCOMPARE(r.err, QStringLiteral("Msg 208, Level 16, State 1, Line 1\nInvalid object name 'NOSUCH'.\n"));
        QCOMPARE(r.exitCode, 1);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("header"); // a pattern for the Msg line
        QTest::addColumn<QString>("message");
        const QString d = m_dir.path();
        QTest::newRow("missing table")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT * FROM KVTMX")}
            << QStringLiteral("Msg 208, Level 16, State 1, Line 1")
            << QStringLiteral("Invalid object name 'KVTMX'.");
        QTest::newRow("syntax")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT MC001 FROM KVTMC )")}
            << QStringLiteral("Msg 102, Level 15, State 1, Line 1")
            << QStringLiteral("Incorrect syntax near ')'.");
        QTest::newRow("database that does not exist")
            << QStringList{QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("B02"), QStringLiteral("-Q"),
                           QStringLiteral("SELECT 1")}
            << QStringLiteral("Msg 4060, Level \\d+, State \\d+, Line \\d+")
            << QStringLiteral("Cannot open database \"B02\" requested by the login. The login failed.");
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, header);
        QFETCH(QString, message);
        const Run r = runTool(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // Msg line, message, and the final newline
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(header)).match(lines[0]).hasMatch(),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], message);
    }

    // The password reaches neither output, also when the connection fails.
    void passwordIsNeverPrinted()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString password = QStringLiteral("Pw-7f3Kq-secret");
        env.insert(QStringLiteral("SQLCMDPASSWORD"), password);
        const Run r = runTool({QStringLiteral("-S"), QStringLiteral("127.0.0.1,1"), QStringLiteral("-U"),
                               QStringLiteral("sa"), QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-d"),
                               QStringLiteral("A01"), QStringLiteral("-Q"), QStringLiteral("SELECT 1")},
                              env);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.startsWith(QStringLiteral("Msg ")) || r.err.startsWith(QStringLiteral("qkvtbom-sql: ")));
        QVERIFY(!r.out.contains(password));
        QVERIFY(!r.err.contains(password));
        QVERIFY(!r.err.contains(QStringLiteral("Password=")));
    }

    // While it runs, the password is neither in the environment the tool
    // shows nor in a core file it could leave.
    void passwordLeavesNoTraceInTheProcess()
    {
        QTcpServer silent; // accepts the login and never answers it
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const QString password = QStringLiteral("Pw-env-9qX2");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SQLCMDPASSWORD"), password);
        env.remove(QStringLiteral("QKVTBOM_CORE_DUMPS"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(Tool, {QStringLiteral("-S"), QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()),
                       QStringLiteral("-U"), QStringLiteral("sa"), QStringLiteral("-l"), QStringLiteral("5"),
                       QStringLiteral("-Q"), QStringLiteral("SELECT 1")});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(silent.waitForNewConnection(10000)); // past reading the password
        const QString proc = QStringLiteral("/proc/%1/").arg(p.processId());
        QFile environment(proc + QStringLiteral("environ"));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        const QByteArray block = environment.readAll();
        QVERIFY(block.contains("PATH="));
        QVERIFY(!block.contains(password.toUtf8()));
        QFile limits(proc + QStringLiteral("limits"));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const QString table = QString::fromUtf8(limits.readAll());
        QVERIFY2(QRegularExpression(QStringLiteral("Max core file size +0 +0 ")).match(table).hasMatch(),
                 qPrintable(table));
        p.kill();
        p.waitForFinished(5000);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason"); // the first line of stderr
        const QString s = QStringLiteral("-S"), q = QStringLiteral("-Q"), tmp = QStringLiteral("/tmp"),
                      select = QStringLiteral("SELECT 1");
        QTest::newRow("no batch") << QStringList{s, tmp} << QStringLiteral("give either -Q or -i");
        QTest::newRow("both -Q and -i") << QStringList{s, tmp, q, select, QStringLiteral("-i"), QStringLiteral("x.sql")}
                                        << QStringLiteral("give either -Q or -i");
        QTest::newRow("password on the command line")
            << QStringList{s, QStringLiteral("h"), QStringLiteral("-P"), QStringLiteral("Pw-on-the-line"), q, select}
            << QStringLiteral("-P is not supported: a password on the command line is visible to every user; use "
                              "SQLCMDPASSWORD or the prompt");
        QTest::newRow("option without its value") << QStringList{q, select, s} << QStringLiteral("Missing value after '-S'.");
        QTest::newRow("unknown option") << QStringList{s, tmp, q, select, QStringLiteral("-x")}
                                        << QStringLiteral("Unknown option 'x'.");
        // A word in the wrong place may be a password: it is refused without being repeated.
        QTest::newRow("word without an option") << QStringList{s, tmp, q, select, QStringLiteral("Pw-on-the-line")}
                                                << QStringLiteral("unexpected argument: every value follows its option");
        QTest::newRow("seconds not a number") << QStringList{s, tmp, q, select, QStringLiteral("-t"), QStringLiteral("5s")}
                                              << QStringLiteral("-t needs a number of seconds");
        QTest::newRow("unknown encryption") << QStringList{s, tmp, q, select, QStringLiteral("-N"), QStringLiteral("maybe")}
                                            << QStringLiteral("-N takes off, request or require");
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Run r = runTool(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err.section(QLatin1Char('\n'), 0, 0), QStringLiteral("qkvtbom-sql: ") + reason);
        QVERIFY(r.err.contains(QStringLiteral("\nusage: qkvtbom-sql")));
        QVERIFY(!r.err.contains(QStringLiteral("Pw-on-the-line")));
    }

    // -o: .xlsx and .csv get the run's last result as the grids export it,
    // put in place only once every batch has run; another name the text.
    void outputFile()
    {
        const QString d = m_dir.path();
        const QString batch = QStringLiteral("SELECT MB001 FROM RNQMB; USE A01; "
                                             "SELECT MF001, MF002, MF005 FROM KVTMF WHERE MF008 IN ('20050401', '20051115') ORDER BY MF001");
        const QString xlsx = m_dir.filePath(QStringLiteral("out.xlsx"));
        Run r = runTool({QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("RNQSYS"), QStringLiteral("-Q"),
                         batch, QStringLiteral("-o"), xlsx});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        QCOMPARE(r.exitCode, 0);
        const QJsonObject sheet = testsupport::readBack(QStringLiteral("xlsx"), xlsx);
        const QJsonArray rows = sheet[u"rows"].toArray();
        QCOMPARE(rows.size(), 3);
        auto at = [&](int row, int column) { return rows[row].toArray()[column].toObject(); };
        QCOMPARE(at(0, 1)[u"v"].toString(), QStringLiteral("MF002"));
        QCOMPARE(at(1, 0)[u"v"].toString(), QStringLiteral("8800-01"));
        QCOMPARE(at(1, 1)[u"v"].toDouble(), 120.0); // a numeric column is a number
        QCOMPARE(at(1, 1)[u"t"].toString(), QStringLiteral("n"));
        QCOMPARE(at(2, 2)[u"v"].toString(), QStringLiteral("經(94)保字第0012號"));
        QCOMPARE(sheet[u"freeze"].toString(), QStringLiteral("A2"));

        const QString csv = m_dir.filePath(QStringLiteral("out.CSV"));
        r = runTool({QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("RNQSYS"), QStringLiteral("-Q"), batch,
                     QStringLiteral("-o"), csv});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject table = testsupport::readBack(QStringLiteral("csv"), csv);
        QVERIFY(table[u"bom"].toBool());
        QCOMPARE(table[u"rows"].toArray()[2].toArray()[0].toString(), QStringLiteral("HXT-R4415"));

        const QString text = m_dir.filePath(QStringLiteral("out.txt"));
        r = runTool({QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"),
                     QStringLiteral("SELECT MF001 FROM KVTMF WHERE MF008='20051001'"), QStringLiteral("-o"), text});
        QCOMPARE(r.out, QString());
        QFile written(text);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), QStringLiteral("MF001\np-150\n(1 rows affected)\n"));

        // A failing batch, a batch without rows and a folder that is not
        // there leave the earlier file as it was.
        const QByteArray before = [&] { QFile f(xlsx); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        for (const auto &[query, path, message] :
             {std::tuple{QStringLiteral("SELECT MC001 FROM KVTMC; SELECT * FROM NOSUCH"), xlsx, QStringLiteral("Msg 208")},
              std::tuple{QStringLiteral("USE A01"), xlsx, QStringLiteral("qkvtbom-sql: 批次沒有傳回結果集")},
              std::tuple{QStringLiteral("SELECT 1 AS A"), d + QStringLiteral("/none/out.xlsx"), QStringLiteral("qkvtbom-sql: 無法在")}}) {
            r = runTool({QStringLiteral("-S"), d, QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-Q"), query,
                         QStringLiteral("-o"), path});
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        }
        QFile again(xlsx);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), before);
        QCOMPARE(QDir(d).entryList({QStringLiteral(".out*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Values come after their option, also when they look like options, and
    // the last of a repeated option counts.
    // -N and -C against the TDS test server, with a certificate made here
    // and without one: encryption required logs in only where the server
    // can encrypt and its certificate is trusted.
    void encryptionOptions_data()
    {
        QTest::addColumn<bool>("serverCanEncrypt");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("logsIn");
        QTest::newRow("require, trusted") << true << QStringList{QStringLiteral("-N"), QStringLiteral("require"), QStringLiteral("-C")}
                                          << true;
        QTest::newRow("require, not trusted") << true << QStringList{QStringLiteral("-N"), QStringLiteral("require")} << false;
        QTest::newRow("require, server cannot")
            << false << QStringList{QStringLiteral("-N"), QStringLiteral("require"), QStringLiteral("-C")} << false;
        QTest::newRow("off") << true << QStringList{QStringLiteral("-N"), QStringLiteral("off")} << true;
    }
    void encryptionOptions()
    {
        QFETCH(bool, serverCanEncrypt);
        QFETCH(QStringList, options);
        QFETCH(bool, logsIn);
        QTemporaryDir keys;
        QStringList serverArgs;
        if (serverCanEncrypt) {
            const QString cert = keys.filePath(QStringLiteral("cert.pem")), key = keys.filePath(QStringLiteral("key.pem"));
            QProcess openssl;
            openssl.start(QStringLiteral("openssl"),
                          {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                           QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                           QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                           QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
            QVERIFY2(openssl.waitForFinished(30000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
            serverArgs << QStringLiteral("--tls-certificate") << cert << QStringLiteral("--tls-key") << key;
        }
        TestServerProcess server;
        QVERIFY2(server.start(m_dir.path(), QStringLiteral("reader:Pw-tls-1"), serverArgs), qPrintable(server.error()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SQLCMDPASSWORD"), QStringLiteral("Pw-tls-1"));
        const Run r = runTool(QStringList{QStringLiteral("-S"), server.dataSource(), QStringLiteral("-U"), QStringLiteral("reader"),
                                          QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-l"), QStringLiteral("5"),
                                          QStringLiteral("-Q"), QStringLiteral("SELECT MC002 FROM KVTMC WHERE MC001='M-1001'")}
                                  + options,
                              env);
        if (logsIn) {
            QCOMPARE(r.err, QString());
            QCOMPARE(r.out, QStringLiteral("MC002\n印刷電路板\n(1 rows affected)\n"));
        } else {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains(QLatin1String("require encryption")), qPrintable(r.err));
        }
    }

    void optionValues()
    {
        const Run r = runTool({QStringLiteral("-S"), QStringLiteral("/nowhere"), QStringLiteral("-S"), m_dir.path(),
                               QStringLiteral("-d"), QStringLiteral("A01"), QStringLiteral("-s"), QStringLiteral("-"),
                               QStringLiteral("-q"), QStringLiteral("-- a comment first\r\nSELECT -1 AS a, 'x' AS b")});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("a-b\n-1-x\n(1 rows affected)\n"));
        QCOMPARE(r.exitCode, 0);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSqlTool)
#include "tst_tools_sql.moc"
