// The settings window: its fields, what it refuses, 測試連線 against the TDS
// test server (right and wrong password, closed port, unknown host, no
// RNQSYS) without freezing, 使用示範資料, saving, and the running program's
// reconnection after 確定.

#include "sqlserver/TestServerProcess.h"

#include "app/ConnectionSetup.h"
#include "app/Startup.h"
#include "app/UnitGlobal.h"
#include "bom/UQKVTBOM.h"
#include "data/ConnectionSettings.h"
#include "search/UQKVTBOM_Q.h"
#include "settings/ConnectionSettingsDialog.h"
#include "settings/DemoFolder.h"
#include "support/AccessibilityWalk.h"
#include "support/ModalHandler.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using settings::ConnectionSettingsDialog;
using settings::PasswordOrigin;
using testsupport::child;

namespace {

const QString kPassword = QStringLiteral("Right-Pw1");

QString resultText(QWidget *dialog)
{
    return child<QPlainTextEdit>(dialog, "resultText")->toPlainText();
}

void fill(QWidget *dialog, const QString &server, const QString &login, const QString &password)
{
    child<QLineEdit>(dialog, "serverEdit")->setText(server);
    child<QLineEdit>(dialog, "loginEdit")->setText(login);
    child<QLineEdit>(dialog, "passwordEdit")->setText(password);
}

QPushButton *okButton(QWidget *dialog)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok);
}

QByteArray settingsFile()
{
    QFile f(data::SettingsStore::filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool keyringAnswers()
{
    QString error;
    return data::SettingsStore::writePassword(QStringLiteral("probe"), QStringLiteral("probe"), QStringLiteral("x"),
                                              &error)
           && data::SettingsStore::deletePassword(QStringLiteral("probe"), QStringLiteral("probe"), &error);
}

} // namespace

class SettingsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::DemoFixture> m_demo;
    TestServerProcess m_server;
    QTemporaryDir m_empty; // a folder without databases

private slots:
    void initTestCase()
    {
        m_demo = std::make_unique<testsupport::DemoFixture>();
        QVERIFY2(m_demo->isValid(), qPrintable(m_demo->error()));
        QVERIFY2(m_server.start(m_demo->folder(), QStringLiteral("sa:") + kPassword), qPrintable(m_server.error()));
        QVERIFY(m_empty.isValid());
    }
    void init() { QFile::remove(data::SettingsStore::filePath()); }

    void fieldsFollowTheServer()
    {
        ConnectionSettingsDialog dialog;
        dialog.setCurrent({QStringLiteral("db,1433"), QStringLiteral("reader"), QStringLiteral("in-memory")}, {20, 45},
                          PasswordOrigin::Keyring);
        auto *server = child<QLineEdit>(&dialog, "serverEdit");
        auto *login = child<QLineEdit>(&dialog, "loginEdit");
        auto *password = child<QLineEdit>(&dialog, "passwordEdit");
        QCOMPARE(server->text(), QStringLiteral("db,1433"));
        QCOMPARE(login->text(), QStringLiteral("reader"));
        // The password in force is never shown; an empty box keeps it.
        QVERIFY(password->text().isEmpty());
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!password->placeholderText().isEmpty());
        QVERIFY(child<QCheckBox>(&dialog, "rememberCheck")->isChecked());
        QCOMPARE(child<QSpinBox>(&dialog, "loginTimeoutSpin")->value(), 20);
        QCOMPARE(child<QSpinBox>(&dialog, "commandTimeoutSpin")->value(), 45);
        QCOMPARE(dialog.chosenSettings().DbPassword, QStringLiteral("in-memory"));
        QCOMPARE(dialog.chosenPasswordOrigin(), PasswordOrigin::Keyring);

        // Another login: the password in force is not its password.
        login->setText(QStringLiteral("other"));
        QVERIFY(password->placeholderText().isEmpty());
        QVERIFY(dialog.chosenSettings().DbPassword.isEmpty());
        // A folder: the embedded engine takes no login.
        server->setText(m_empty.path());
        QVERIFY(!login->isEnabled() && !password->isEnabled());
        server->setText(QStringLiteral("db"));
        QVERIFY(login->isEnabled() && password->isEnabled());

        // A screen reader names every field and button.
        dialog.show();
        const QStringList unnamed = testsupport::unnamedFocusableControls(&dialog);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
    }

    // Esc cancels and saves nothing; Enter in a field is 確定.
    void escapeAndEnter()
    {
        ConnectionSettingsDialog dialog;
        dialog.show();
        fill(&dialog, m_empty.path(), QString(), QString());
        auto *server = child<QLineEdit>(&dialog, "serverEdit");
        QTest::keyClick(server, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(data::SettingsStore::filePath()));
        dialog.show();
        QTest::keyClick(server, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(data::SettingsStore::load().DbServer, m_empty.path());
    }

    void refusesIncompleteValues_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("says");
        QTest::newRow("no server") << QString() << QStringLiteral("sa") << QStringLiteral("請輸入伺服器");
        QTest::newRow("port not a number") << QStringLiteral("db,14x3") << QStringLiteral("sa")
                                           << QStringLiteral("連接埠");
        QTest::newRow("port out of range") << QStringLiteral("db,70000") << QStringLiteral("sa")
                                           << QStringLiteral("連接埠");
        QTest::newRow("relative folder") << QStringLiteral("demo/data") << QStringLiteral("sa")
                                         << QStringLiteral("完整路徑");
        QTest::newRow("no login") << QStringLiteral("db\\SQLEXPRESS") << QString() << QStringLiteral("登入名稱");
    }
    void refusesIncompleteValues()
    {
        QFETCH(QString, server);
        QFETCH(QString, login);
        QFETCH(QString, says);
        ConnectionSettingsDialog dialog;
        dialog.show();
        fill(&dialog, server, login, QString());
        okButton(&dialog)->click();
        QVERIFY(dialog.isVisible());
        QVERIFY2(resultText(&dialog).contains(says), qPrintable(resultText(&dialog)));
        child<QPushButton>(&dialog, "testButton")->click(); // the test refuses them too
        QVERIFY(resultText(&dialog).contains(says));
        QVERIFY(!QFileInfo::exists(data::SettingsStore::filePath()));
    }

    void testConnection_data()
    {
        QTest::addColumn<QString>("server"); // "tds": the test server
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("right password")
            << QStringLiteral("tds") << kPassword
            << QStringList{QStringLiteral("連線成功"), QStringLiteral("4 家公司"), QStringLiteral("A01 鴻翔電子")};
        QTest::newRow("wrong password")
            << QStringLiteral("tds") << QStringLiteral("Wrong-Pw")
            << QStringList{QStringLiteral("登入失敗"), QStringLiteral("Login failed for user 'sa'")};
        QTest::newRow("closed port") << QStringLiteral("127.0.0.1,1") << kPassword
                                     << QStringList{QStringLiteral("拒絕連線"), QStringLiteral("連接埠")};
        QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid") << kPassword
                                      << QStringList{QStringLiteral("找不到伺服器「no-such-host.invalid」")};
        QTest::newRow("server without RNQSYS") << QStringLiteral("tds-empty") << kPassword
                                               << QStringList{QStringLiteral("沒有系統資料庫 RNQSYS")};
        QTest::newRow("folder without RNQSYS") << QStringLiteral("empty") << QString()
                                               << QStringList{QStringLiteral("裡沒有系統資料庫 RNQSYS")};
        QTest::newRow("missing folder") << QStringLiteral("/nonexistent/qkvtbom") << QString()
                                        << QStringList{QStringLiteral("資料夾「/nonexistent/qkvtbom」不存在")};
    }
    void testConnection()
    {
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QStringList, says);
        TestServerProcess emptyServer;
        if (server == QLatin1String("tds"))
            server = m_server.dataSource();
        else if (server == QLatin1String("empty"))
            server = m_empty.path();
        else if (server == QLatin1String("tds-empty")) {
            QVERIFY2(emptyServer.start(m_empty.path(), QStringLiteral("sa:") + kPassword),
                     qPrintable(emptyServer.error()));
            server = emptyServer.dataSource();
        }
        ConnectionSettingsDialog dialog;
        dialog.show();
        fill(&dialog, server, QStringLiteral("sa"), password);
        child<QSpinBox>(&dialog, "loginTimeoutSpin")->setValue(5);
        auto *test = child<QPushButton>(&dialog, "testButton");
        test->click();
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 15000);
        const QString shown = resultText(&dialog);
        for (const QString &part : says)
            QVERIFY2(shown.contains(part), qPrintable(shown));
        if (!password.isEmpty())
            QVERIFY(!shown.contains(password));
        QVERIFY(!QFileInfo::exists(data::SettingsStore::filePath())); // nothing saved
    }

    // The test runs beside the window: it answers input while the server is slow.
    void testLeavesTheWindowResponsive()
    {
        TestServerProcess slow;
        QVERIFY2(slow.start(m_demo->folder(), QStringLiteral("sa:") + kPassword, {QStringLiteral("--delay-ms"),
                                                                                  QStringLiteral("1500")}),
                 qPrintable(slow.error()));
        ConnectionSettingsDialog dialog;
        dialog.show();
        fill(&dialog, slow.dataSource(), QStringLiteral("sa"), kPassword);
        auto *test = child<QPushButton>(&dialog, "testButton");
        QElapsedTimer clock;
        clock.start();
        test->click();
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(!test->isEnabled());
        QVERIFY(child<QProgressBar>(&dialog, "busyBar")->isVisible());
        // Typing reaches the window while the statement is still under way.
        QTest::qWait(300);
        auto *login = child<QLineEdit>(&dialog, "loginEdit");
        QTest::keyClicks(login, QStringLiteral("-typed"));
        QCOMPARE(login->text(), QStringLiteral("sa-typed"));
        QVERIFY(!test->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 15000);
        QVERIFY2(resultText(&dialog).contains(QStringLiteral("連線成功")), qPrintable(resultText(&dialog)));
        QVERIFY(!child<QProgressBar>(&dialog, "busyBar")->isVisible());
    }

    void demoDataButton()
    {
        const QString folder = settings::demoDataFolder();
        QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QDir(folder).removeRecursively();
        ConnectionSettingsDialog dialog;
        dialog.setFirstStart(true);
        dialog.show();
        child<QPushButton>(&dialog, "demoButton")->click();
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/RNQSYS.sqlite")));
        QCOMPARE(child<QLineEdit>(&dialog, "serverEdit")->text(), folder);
        // It tries them at once.
        QTRY_VERIFY_WITH_TIMEOUT(resultText(&dialog).contains(QStringLiteral("連線成功")), 15000);
        okButton(&dialog)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(data::SettingsStore::load().DbServer, folder);
    }

    void savingKeepsTheRestOfTheFile()
    {
        const bool keyring = keyringAnswers();
        const QString path = data::SettingsStore::filePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Connection]\nDbServer=old-host\nDbLogin=old\nMaxResultMB=64\n\n[Display]\nShortDateFormat=yyyy/M/d\n");
        }
        ConnectionSettingsDialog dialog;
        dialog.setCurrent(data::SettingsStore::load(), data::SettingsStore::loadOptions(), PasswordOrigin::None);
        dialog.show();
        fill(&dialog, m_server.dataSource(), QStringLiteral("sa"), kPassword);
        child<QCheckBox>(&dialog, "rememberCheck")->setChecked(keyring);
        child<QSpinBox>(&dialog, "loginTimeoutSpin")->setValue(7);
        child<QSpinBox>(&dialog, "commandTimeoutSpin")->setValue(0);
        auto *trust = child<QCheckBox>(&dialog, "trustCheck");
        QVERIFY(!trust->isEnabled()); // only with encryption required
        child<QComboBox>(&dialog, "encryptCombo")->setCurrentIndex(int(data::Encryption::Require));
        QVERIFY(trust->isEnabled());
        trust->setChecked(true);
        okButton(&dialog)->click();
        QVERIFY2(dialog.result() == QDialog::Accepted, qPrintable(resultText(&dialog)));

        const data::ConnectionSettings stored = data::SettingsStore::load();
        QCOMPARE(stored.DbServer, m_server.dataSource()); // "host,port" reads back whole
        QCOMPARE(stored.DbLogin, QStringLiteral("sa"));
        const data::ConnectionOptions options = data::SettingsStore::loadOptions();
        QCOMPARE(options.loginTimeoutSeconds, 7);
        QCOMPARE(options.commandTimeoutSeconds, 0);
        QCOMPARE(options.encryption, data::Encryption::Require);
        QVERIFY(options.trustServerCertificate);
        QCOMPARE(options.maxResultBytes, qint64(64) << 20); // not in the window: kept
        QCOMPARE(data::SettingsStore::shortDateFormat(), QStringLiteral("yyyy/M/d"));
        QVERIFY(!settingsFile().contains(kPassword.toUtf8()));
        // No scratch copy is left beside the file.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("qkvtbom.conf")});
        QCOMPARE(dialog.chosenSettings().DbPassword, kPassword);
        QCOMPARE(dialog.chosenPasswordOrigin(), PasswordOrigin::SettingsDialog);
        if (!keyring)
            QSKIP("no keyring answers here: 記住密碼 not checked");

        bool found = false;
        QCOMPARE(data::SettingsStore::readPassword(m_server.dataSource(), QStringLiteral("sa"), &found), kPassword);
        QVERIFY(found);
        // Unticked: the stored password goes.
        ConnectionSettingsDialog again;
        again.setCurrent(stored, data::SettingsStore::loadOptions(), PasswordOrigin::Keyring);
        again.show();
        QVERIFY(child<QCheckBox>(&again, "rememberCheck")->isChecked());
        child<QCheckBox>(&again, "rememberCheck")->setChecked(false);
        okButton(&again)->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        data::SettingsStore::readPassword(m_server.dataSource(), QStringLiteral("sa"), &found);
        QVERIFY(!found);
    }

    // Ctrl+, on the BOM window, new settings, 確定: the windows reconnect as
    // at start-up, to the new server, without a restart.
    void reconnectsTheRunningProgram()
    {
        testsupport::WindowFixture windows;
        QVERIFY2(windows.start(), qPrintable(windows.error()));
        offerSettingsCommand();
        TFQKVTBOM *bom = windows.bom();
        auto *system = child<data::Connection>(bom, "ADOConnection1");
        data::Connection *company = bom->companyConnection();
        auto *searchOwn = child<data::Connection>(windows.searchDialog(), "ADOConnection2");
        auto *selector = child<QComboBox>(bom, "DBLookupComboBox1");
        QCOMPARE(selector->count(), 4);
        const int systemOpens = system->openCount();
        const int companyOpens = company->openCount();

        // The same command is in the company panel's and the status bar's context menus.
        auto *command = child<QAction>(bom, "ConnectionSettingsAction");
        for (const char *panel : {"Panel5", "StatusBar1"}) {
            QCOMPARE(child<QWidget>(bom, panel)->contextMenuPolicy(), Qt::ActionsContextMenu);
            QVERIFY(child<QWidget>(bom, panel)->actions().contains(command));
        }

        ModalHandler newServer([&](QDialog *dialog) {
            fill(dialog, m_server.dataSource(), QStringLiteral("sa"), kPassword);
            // The window fixture's two seconds are short for three logins on a busy machine.
            child<QSpinBox>(dialog, "loginTimeoutSpin")->setValue(15);
            okButton(dialog)->click();
        });
        QTest::keyClick(bom, Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(newServer.ran());
        QVERIFY2(windows.shown().shown.isEmpty(), qPrintable(windows.shown().errors().join(QLatin1Char('\n'))));

        QCOMPARE(UnitGlobal::ConnectionConfig.DbServer, m_server.dataSource());
        const QString viaServer = QStringLiteral("Data Source=") + m_server.dataSource();
        for (const data::Connection *c : {system, company, searchOwn}) {
            QVERIFY2(c->connectionString().contains(viaServer), qPrintable(c->objectName()));
            QVERIFY2(c->isConnected(), qPrintable(c->objectName()));
        }
        QCOMPARE(system->openCount(), systemOpens + 1);
        QCOMPARE(company->openCount(), companyOpens + 1);
        QCOMPARE(company->currentDatabase(), QStringLiteral("A01"));
        QCOMPARE(selector->count(), 4);
        QCOMPARE(selector->currentText(), QStringLiteral("鴻翔電子"));
        // The browse result runs on the new company connection.
        child<QToolButton>(bom, "SpeedButton2")->click();
        QVERIFY2(windows.shown().shown.isEmpty(), qPrintable(windows.shown().errors().join(QLatin1Char('\n'))));
        auto *browse = child<data::Query>(bom, "ADOQuery4");
        QVERIFY(browse->isActive());
        QCOMPARE(browse->connection(), company);
    }

    // A run on --demo-data (as ./run starts it) leaves the settings file as
    // it was, also when the settings window, showing that folder, is closed
    // with 確定: what it holds is in force for the run only. A server chosen
    // there is saved as from any other run.
    void demoDataRunLeavesTheFile()
    {
        const QString path = data::SettingsStore::filePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Connection]\nDbServer=\"db-host,1433\"\nDbLogin=clerk\n");
        }
        const QByteArray before = settingsFile();
        QVERIFY(prepareConnection({false, m_demo->folder()}));

        QString shown;
        ModalHandler keep([&](QDialog *dialog) {
            shown = child<QLineEdit>(dialog, "serverEdit")->text();
            child<QSpinBox>(dialog, "commandTimeoutSpin")->setValue(9);
            okButton(dialog)->click();
        });
        openConnectionSettings(nullptr);
        QVERIFY(keep.ran());
        QCOMPARE(shown, QDir(m_demo->folder()).absolutePath());
        QCOMPARE(settingsFile(), before);
        QCOMPARE(data::Connection::defaultOptions().commandTimeoutSeconds, 9);

        ModalHandler elsewhere([&](QDialog *dialog) {
            fill(dialog, m_empty.path(), QString(), QString());
            okButton(dialog)->click();
        });
        openConnectionSettings(nullptr);
        QVERIFY(elsewhere.ran());
        QCOMPARE(data::SettingsStore::load().DbServer, m_empty.path());
        QCOMPARE(UnitGlobal::ConnectionConfig.DbServer, m_empty.path());
    }
};

QTEST_MAIN(SettingsDialogTest)
#include "tst_settings_dialog.moc"
