// Start-up: the four windows in order, the connections they open, and what
// happens when no database can be reached.

#include "app/ConnectionSetup.h"
#include "app/ProgramIdentity.h"
#include "app/UnitGlobal.h"
#include "data/ConnectionSettings.h"
#include "support/ModalHandler.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using testsupport::child;

namespace {

// What reaches the process's stderr (file descriptor 2, so FreeTDS's and
// SQLite's writes too) and Qt's message handler while it lives.
class OutputCapture {
public:
    OutputCapture()
    {
        s_messages = &m_messages;
        m_previousHandler = qInstallMessageHandler(&OutputCapture::record);
        if (m_file.open()) {
            std::fflush(stderr);
            m_savedStderr = ::dup(2);
            ::dup2(m_file.handle(), 2);
        }
    }
    ~OutputCapture() { finish(); }

    // Everything captured; the capture ends.
    QString finish()
    {
        if (m_savedStderr >= 0) {
            std::fflush(stderr);
            ::dup2(m_savedStderr, 2);
            ::close(m_savedStderr);
            m_savedStderr = -1;
            qInstallMessageHandler(m_previousHandler);
            s_messages = nullptr;
            m_file.seek(0);
            m_text = QString::fromUtf8(m_file.readAll()) + m_messages.join(QLatin1Char('\n'));
        }
        return m_text;
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_messages)
            s_messages->append(message);
    }

    static inline QStringList *s_messages = nullptr;
    QTemporaryFile m_file;
    int m_savedStderr = -1;
    QtMessageHandler m_previousHandler = nullptr;
    QStringList m_messages;
    QString m_text;
};

// Every file under a folder that holds the text.
QStringList filesHolding(const QString &folder, const QString &text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8()))
            found << f.fileName();
    }
    return found;
}

QByteArray procFile(const char *name)
{
    QFile f(QStringLiteral("/proc/self/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The settings cases write the settings file: never the user's own;
        // and no keyring answers, so none of the user's is read.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qkvtbom-test-bus");
    }
    void cleanup() { m_windows.reset(); }
    void unreachableServer_data();
    void unreachableServer();
    void demoData();
    void connectionSettings_data();
    void connectionSettings();
    void nothingConfiguredOpensTheSettings();
    void passwordGoesNowhere();
    void programIcon();

private:
    testsupport::WindowFixture &windows()
    {
        if (!m_windows)
            m_windows = std::make_unique<testsupport::WindowFixture>();
        return *m_windows;
    }

    QTemporaryDir m_config;
    std::unique_ptr<testsupport::WindowFixture> m_windows; // one set of windows a case
};

void StartupTest::unreachableServer_data()
{
    QTest::addColumn<bool>("sqlServer");
    QTest::newRow("embedded folder missing") << false;
    QTest::newRow("SQL Server port closed") << true;
}

void StartupTest::unreachableServer()
{
    QFETCH(bool, sqlServer);
    if (sqlServer)
        testsupport::DemoFixture::useClosedServerPort();
    else
        testsupport::DemoFixture::useMissingFolder();
    RecordingPresenter &messages = windows().shown();

    windows().createWindows();
    // All four windows exist whatever failed.
    TFQKVTBOM *bom = windows().bom();
    QVERIFY(bom && windows().datePicker() && windows().searchDialog() && windows().itemList());
    // The BOM window's system connection, then the search dialog's own.
    QCOMPARE(messages.errors().size(), 2);
    QCOMPARE(messages.messages().size(), 0);
    QCOMPARE(UnitGlobal::QueryState, QStringLiteral("0"));

    bom->showForm(); // the first activation tries the system connection again
    QCOMPARE(messages.errors().size(), 3);
    QCOMPARE(child<QComboBox>(bom, "DBLookupComboBox1")->count(), 0);
    // The creation step stopped before hiding the detail grid's floating
    // check box: it must not show over the empty grid all the same.
    QVERIFY(!child<QWidget>(bom, "DBCheckBox2")->isVisible());
    QVERIFY(!child<data::Connection>(bom, "ADOConnection1")->isConnected());

    // Every activation before the first Query command tries again.
    windows().datePicker()->showForm();
    bom->showForm();
    QCOMPARE(messages.errors().size(), 4);

    // Creation stopped before the browse result got its connection.
    child<QToolButton>(bom, "SpeedButton2")->click();
    QCOMPARE(messages.errors().size(), 5);
    QVERIFY(!child<data::Query>(bom, "ADOQuery4")->isActive());
}

void StartupTest::demoData()
{
    QVERIFY2(windows().useDemoData(), qPrintable(windows().error()));
    RecordingPresenter &messages = windows().shown();

    windows().createWindows();
    TFQKVTBOM *bom = windows().bom();
    QVERIFY(bom && windows().datePicker() && windows().searchDialog() && windows().itemList());
    QCOMPARE(messages.shown.size(), 0);
    auto *system = child<data::Connection>(bom, "ADOConnection1");
    data::Connection *company = bom->companyConnection();
    QCOMPARE(bom->companyCode(), QStringLiteral("A01"));
    QCOMPARE(company->currentDatabase(), QStringLiteral("A01"));
    QCOMPARE(system->openCount(), 1);
    QCOMPARE(company->openCount(), 1);
    QVERIFY(!child<QWidget>(bom, "DBCheckBox2")->isVisible());

    // The first showing activates the window: both connections open a second time.
    bom->showForm();
    QCOMPARE(system->openCount(), 2);
    QCOMPARE(company->openCount(), 2);
    auto *selector = child<QComboBox>(bom, "DBLookupComboBox1");
    QCOMPARE(selector->count(), 4);
    QCOMPARE(selector->currentText(), QStringLiteral("鴻翔電子"));
    QCOMPARE(messages.shown.size(), 0);

    // Closing a secondary window only hides it; closing the main window hides it too
    // (the program's loop ends on it).
    windows().datePicker()->showForm();
    windows().datePicker()->close();
    QVERIFY(!windows().datePicker()->isVisible());
    QVERIFY(bom->isVisible());
    child<QToolButton>(bom, "SpeedButton8")->click();
    QVERIFY(!bom->isVisible());
}

void StartupTest::connectionSettings_data()
{
    QTest::addColumn<QByteArray>("file");   // the settings file as the user left it; "" : none
    QTest::addColumn<QString>("dataFolder"); // --demo-data
    QTest::addColumn<QString>("expected");
    const QByteArray named("[Connection]\nDbServer=dbhost\\SQLEXPRESS\nDbLogin=reader\n\n[Display]\nShortDateFormat=yyyy/M/d\n");
    QTest::newRow("--demo-data over a configured server") << named << QStringLiteral("/opt/demo")
                                                          << QStringLiteral("/opt/demo");
    QTest::newRow("--demo-data without a settings file") << QByteArray() << QStringLiteral("/opt/demo")
                                                         << QStringLiteral("/opt/demo");
    QTest::newRow("a stored embedded folder") << QByteArray("[Connection]\nDbServer=/srv/bom\nDbLogin=reader\n")
                                              << QString() << QStringLiteral("/srv/bom");
}

void StartupTest::connectionSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, dataFolder);
    QFETCH(QString, expected);
    const QString path = data::SettingsStore::filePath();
    QFile::remove(path);
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    UnitGlobal::ConnectionConfig = {};
    StartOptions options;
    options.dataFolder = dataFolder;
    QVERIFY(prepareConnection(options));
    QCOMPARE(UnitGlobal::ConnectionConfig.DbServer, expected);
    QVERIFY(UnitGlobal::ConnectionConfig.DbPassword.isEmpty());
    // Choosing the data for one run leaves the user's settings exactly as they were.
    if (file.isEmpty()) {
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), file);
    }
}

void StartupTest::nothingConfiguredOpensTheSettings()
{
    QFile::remove(data::SettingsStore::filePath());
    bool firstStartShown = false;
    ModalHandler cancel([&](QDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("連線設定"));
        firstStartShown = child<QWidget>(dialog, "firstStartLabel")->isVisible();
        dialog->reject();
    });
    // Cancelled with nothing configured: the program ends.
    QVERIFY(!prepareConnection(StartOptions{}));
    QVERIFY(cancel.ran());
    QVERIFY(firstStartShown);
    QVERIFY(!QFileInfo::exists(data::SettingsStore::filePath()));
}

// A SQL Server whose password is asked for at start-up, unreachable, so that
// every window reports a failed connection: the password shows in no message,
// reaches neither stderr nor Qt's messages, is written to no file under the
// settings folder (also when the settings are saved), and sits in neither the
// process's arguments nor its environment.
void StartupTest::passwordGoesNowhere()
{
    const QString password = QStringLiteral("Qk-Leak-7f3Zq9");
    data::SettingsStore::save({QStringLiteral("127.0.0.1,1"), QStringLiteral("reader"), QString()});
    UnitGlobal::ConnectionConfig = {};
    data::Connection::setDefaultTimeouts(1, 2);
    RecordingPresenter &messages = windows().shown();
    OutputCapture output;
    std::fputs("capture-check-fd\n", stderr);
    qWarning("capture-check-qt");

    // No keyring answers: the program asks, hiding what is typed.
    bool asked = false;
    ModalHandler answer([&](QDialog *prompt) {
        auto *box = child<QLineEdit>(prompt, "passwordEdit");
        asked = box->echoMode() == QLineEdit::Password && box->text().isEmpty();
        box->setText(password);
        prompt->accept();
    });
    QVERIFY(prepareConnection(StartOptions{}));
    QVERIFY(answer.ran());
    QVERIFY(asked);
    QCOMPARE(UnitGlobal::ConnectionConfig.DbPassword, password);

    windows().createWindows();
    TFQKVTBOM *bom = windows().bom();
    bom->showForm();
    windows().datePicker()->showForm();
    bom->showForm();
    child<QToolButton>(bom, "SpeedButton2")->click();
    QVERIFY(windows().query());
    child<QToolButton>(windows().searchDialog(), "SpeedButton1")->click();
    child<QToolButton>(bom, "SpeedButton1")->click();
    data::SettingsStore::save(UnitGlobal::ConnectionConfig);
    const QString written = output.finish();

    QVERIFY2(messages.errors().size() >= 5, qPrintable(messages.errors().join(QLatin1Char('\n'))));
    for (const RecordingPresenter::Shown &shown : std::as_const(messages.shown)) {
        QVERIFY2(!shown.text.contains(password), qPrintable(shown.text));
        QVERIFY2(!shown.text.contains(QLatin1String("Password="), Qt::CaseInsensitive), qPrintable(shown.text));
    }
    // The capture saw both ways in, so its silence on the password counts.
    QVERIFY(written.contains(QLatin1String("capture-check-fd")));
    QVERIFY(written.contains(QLatin1String("capture-check-qt")));
    QVERIFY(!written.contains(password));
    QCOMPARE(filesHolding(m_config.path(), password), QStringList());
    QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("qkvtbom/qkvtbom.conf"))));
    QVERIFY(!procFile("cmdline").contains(password.toUtf8()));
    QVERIFY(!procFile("environ").contains(password.toUtf8()));
    QVERIFY(!qEnvironmentVariableIsSet("TDSPASSWORD"));
}

void StartupTest::programIcon()
{
    // Read from the build tree's rendered sizes, as ./run shows it: the
    // sizes windows carry (at most 128 pixels), each a real picture.
    setProgramIdentity();
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(128, 128)),
             qPrintable(QStringLiteral("%1 sizes").arg(sizes.size())));
    for (const QSize &size : sizes) {
        QVERIFY(size.width() <= 128);
        const QImage picture = icon.pixmap(size).toImage();
        QCOMPARE(picture.size(), size);
        QVERIFY(picture.pixelColor(size.width() / 2, size.height() / 2).alpha() > 0);
    }
    // A size between two rendered ones is drawn from the larger.
    QCOMPARE(icon.pixmap(QSize(40, 40)).size(), QSize(40, 40));
}

QTEST_MAIN(StartupTest)
#include "tst_app_startup.moc"
