// A login the server refuses (18456) during start-up: the password box comes
// back with the server's message, up to three times; the start-up steps
// report the failure only after that. A wrong password in the keyring is
// replaced only by one that worked and that the user asked to keep.

#include "sqlserver/TestServerProcess.h"

#include "app/ConnectionSetup.h"
#include "app/Startup.h"
#include "app/UnitGlobal.h"
#include "bom/UQKVTBOM.h"
#include "data/ConnectionSettings.h"
#include "search/UQKVTBOM_Q.h"
#include "settings/LoginRetry.h"
#include "settings/PasswordPrompt.h"
#include "support/ModalHandler.h"
#include "support/WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

namespace {

const QString kRight = QStringLiteral("Right-Pw1");
const QString kStoredWrong = QStringLiteral("Old-Pw");

// Answers the password box from a script: a password ("" cancels) and
// whether 記住密碼 stays ticked.
class ScriptedPrompter : public settings::PasswordPrompter {
public:
    struct Answer {
        QString password;
        bool remember = true;
    };
    explicit ScriptedPrompter(QList<Answer> answers) : m_answers(std::move(answers))
    {
        settings::setPasswordPrompter(this);
    }
    ~ScriptedPrompter() override { settings::setPasswordPrompter(nullptr); }

    std::optional<QString> askPassword(settings::PasswordRequest &request) override
    {
        asked.append(request);
        if (m_answers.isEmpty())
            return std::nullopt;
        const Answer a = m_answers.takeFirst();
        if (a.password.isEmpty())
            return std::nullopt;
        request.remember = a.remember;
        return a.password;
    }

    QList<settings::PasswordRequest> asked;

private:
    QList<Answer> m_answers;
};

} // namespace

using testsupport::child;

Q_DECLARE_METATYPE(QList<ScriptedPrompter::Answer>)

class LoginRetryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::DemoFixture> m_demo;
    TestServerProcess m_server;

    QString stored() const
    {
        bool found = false;
        const QString p = data::SettingsStore::readPassword(m_server.dataSource(), QStringLiteral("sa"), &found);
        return found ? p : QStringLiteral("(none)");
    }

private slots:
    void initTestCase()
    {
        m_demo = std::make_unique<testsupport::DemoFixture>();
        QVERIFY2(m_demo->isValid(), qPrintable(m_demo->error()));
        QVERIFY2(m_server.start(m_demo->folder(), QStringLiteral("sa:") + kRight), qPrintable(m_server.error()));
        QString error;
        if (!data::SettingsStore::writePassword(m_server.dataSource(), QStringLiteral("sa"), kStoredWrong, &error))
            QSKIP(qPrintable(QStringLiteral("no keyring answers here: ") + error));
        QVERIFY(data::SettingsStore::save({m_server.dataSource(), QStringLiteral("sa"), QString()}, {5, 20}, &error));
    }
    void cleanup() { destroyForms(); }

    void startUpAfterARefusedLogin_data()
    {
        using Answers = QList<ScriptedPrompter::Answer>;
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("errors"); // default error reports during the windows' creation
        QTest::addColumn<QString>("keyring");
        QTest::newRow("stored one wrong, then right") << Answers{{kRight}} << 1 << 0 << kRight;
        QTest::newRow("wrong twice, then right") << Answers{{QStringLiteral("x1")}, {kRight}} << 2 << 0 << kRight;
        QTest::newRow("right, not to be kept") << Answers{{kRight, false}} << 1 << 0 << kStoredWrong;
        // The BOM window's system connection, then the search dialog's own: the
        // fixed reports of the start-up steps, the box not asked for again.
        QTest::newRow("cancelled") << Answers{{QString()}} << 1 << 2 << kStoredWrong;
        QTest::newRow("wrong three times")
            << Answers{{QStringLiteral("x1")}, {QStringLiteral("x2")}, {QStringLiteral("x3")}, {kRight}} << 3 << 2
            << kStoredWrong;
    }
    void startUpAfterARefusedLogin()
    {
        QFETCH(QList<ScriptedPrompter::Answer>, answers);
        QFETCH(int, prompts);
        QFETCH(int, errors);
        QFETCH(QString, keyring);
        QString error;
        QVERIFY(data::SettingsStore::writePassword(m_server.dataSource(), QStringLiteral("sa"), kStoredWrong, &error));
        ScriptedPrompter prompter(answers);
        RecordingPresenter shown;

        QVERIFY(prepareConnection(StartOptions{}));
        QCOMPARE(UnitGlobal::ConnectionConfig.DbPassword, kStoredWrong);
        QVERIFY(prompter.asked.isEmpty()); // the keyring's password is tried first
        createForms();

        QCOMPARE(prompter.asked.size(), prompts);
        for (const settings::PasswordRequest &r : prompter.asked) {
            QCOMPARE(r.server, m_server.dataSource());
            QCOMPARE(r.login, QStringLiteral("sa"));
            QCOMPARE(r.serverMessage, QStringLiteral("Login failed for user 'sa'."));
        }
        QVERIFY(prompter.asked.first().remember); // the wrong one came from the keyring
        QCOMPARE(shown.errors().size(), errors);
        QCOMPARE(shown.messages().size(), 0);
        const bool started = errors == 0;
        QCOMPARE(child<data::Connection>(FQKVTBOM, "ADOConnection1")->isConnected(), started);
        QCOMPARE(FQKVTBOM->companyConnection()->isConnected(), started);
        QCOMPARE(child<data::Connection>(FQKVTBOM_Q, "ADOConnection2")->isConnected(), started);
        if (started)
            QCOMPARE(child<QComboBox>(FQKVTBOM, "DBLookupComboBox1")->count(), 4);
        QCOMPARE(stored(), keyring);
        for (const auto &s : shown.shown)
            QVERIFY(!s.text.contains(kRight) && !s.text.contains(kStoredWrong));
    }

    // A password typed into this run's settings dialog is not asked for again.
    void passwordFromTheSettingsDialogIsNotAskedAgain()
    {
        QString error;
        QVERIFY(data::SettingsStore::writePassword(m_server.dataSource(), QStringLiteral("sa"), kStoredWrong, &error));
        ScriptedPrompter prompter({{kRight}});
        RecordingPresenter shown;
        QVERIFY(prepareConnection(StartOptions{}));
        settings::LoginRetry::instance().setOrigin(settings::PasswordOrigin::SettingsDialog);
        createForms();
        QVERIFY(prompter.asked.isEmpty());
        QCOMPARE(shown.errors().size(), 2);
        QVERIFY(shown.errors().first().contains(QStringLiteral("Login failed")));
    }

    // qkvtbom --settings (the menu entry's 連線設定) with a password in the
    // keyring: the window shows 記住密碼 ticked, and 確定 with nothing
    // changed keeps the password there and uses it, asking for none.
    void settingsFirstKeepsTheKeyringPassword()
    {
        QString error;
        QVERIFY(data::SettingsStore::writePassword(m_server.dataSource(), QStringLiteral("sa"), kRight, &error));
        ScriptedPrompter prompter({});
        bool remembered = false;
        ModalHandler unchanged([&](QDialog *dialog) {
            remembered = child<QCheckBox>(dialog, "rememberCheck")->isChecked();
            child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        QVERIFY(prepareConnection(StartOptions{true, QString()}));
        QVERIFY(unchanged.ran());
        QVERIFY(remembered);
        QVERIFY(prompter.asked.isEmpty());
        QCOMPARE(stored(), kRight);
        QCOMPARE(UnitGlobal::ConnectionConfig.DbPassword, kRight);
    }
};

QTEST_MAIN(LoginRetryTest)
#include "tst_settings_login_retry.moc"
