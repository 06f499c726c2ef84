#pragma once

// Demo databases for window tests: runs the demo data generator into a
// temporary folder and points the program's connection settings at it.
//
//   DemoFixture demo;                 // in initTestCase()
//   QVERIFY2(demo.isValid(), qPrintable(demo.error()));
//
// The connection settings are process-wide (UnitGlobal::ConnectionConfig);
// the fixture sets short time limits for connections made afterwards so
// that a failure shows quickly.

#include "app/UnitGlobal.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class DemoFixture {
public:
    // Generates the demo data (optionally with extra generator arguments,
    // e.g. {"--headers", "1000"}) and uses it.
    explicit DemoFixture(const QStringList &extraArguments = {})
    {
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("cannot create a temporary folder");
            return;
        }
        const QString generator = QStringLiteral(QKV_BINARY_DIR "/bin/qkvtbom-demo-data");
        if (!QFileInfo::exists(generator)) {
            m_error = QStringLiteral("demo data generator not built: ") + generator;
            return;
        }
        QProcess p;
        p.start(generator, QStringList{m_dir.path()} + extraArguments);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_error = QStringLiteral("demo data generator failed: ")
                    + QString::fromLocal8Bit(p.readAllStandardError());
            return;
        }
        m_valid = true;
        use();
    }

    bool isValid() const { return m_valid; }
    const QString &error() const { return m_error; }
    QString folder() const { return m_dir.path(); }
    // The SQLite file of one database ("RNQSYS", "A01", "Vostra").
    QString databaseFile(const QString &database) const
    {
        return m_dir.path() + QLatin1Char('/') + database + QStringLiteral(".sqlite");
    }

    // Points the connection settings at the demo folder, with short time limits.
    void use() const
    {
        UnitGlobal::ConnectionConfig.DbServer = m_dir.path();
        UnitGlobal::ConnectionConfig.DbLogin = QStringLiteral("sa");
        UnitGlobal::ConnectionConfig.DbPassword.clear();
        data::Connection::setDefaultTimeouts(2, 10);
    }

    // A connection of its own to one demo database, e.g. to change rows
    // behind a window's back. The caller owns it.
    data::Connection *openConnection(const QString &database) const
    {
        auto *c = new data::Connection;
        c->setLoginPrompt(false);
        c->setConnectionString(data::buildConnectionString(UnitGlobal::ConnectionConfig, database));
        c->open();
        return c;
    }

    // Settings under which no database can be reached.
    static void useMissingFolder()
    {
        UnitGlobal::ConnectionConfig.DbServer = QDir::tempPath() + QStringLiteral("/qkvtbom-no-such-folder/none");
        UnitGlobal::ConnectionConfig.DbLogin = QStringLiteral("sa");
        UnitGlobal::ConnectionConfig.DbPassword.clear();
        data::Connection::setDefaultTimeouts(1, 2);
    }
    // A SQL Server name on a closed loopback port, with a one-second limit.
    static void useClosedServerPort()
    {
        UnitGlobal::ConnectionConfig.DbServer = QStringLiteral("127.0.0.1,1");
        UnitGlobal::ConnectionConfig.DbLogin = QStringLiteral("sa");
        UnitGlobal::ConnectionConfig.DbPassword = QStringLiteral("x");
        data::Connection::setDefaultTimeouts(1, 2);
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
};

} // namespace testsupport
