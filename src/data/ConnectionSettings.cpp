#include "ConnectionSettings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qt6keychain/keychain.h>

#include <functional>

namespace data {

namespace {

// $XDG_CONFIG_HOME/qkvtbom/qkvtbom.conf (QSettings' own user path would end in .ini).
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/qkvtbom/qkvtbom.conf");
}

QSettings userSettings()
{
    return QSettings(settingsPath(), QSettings::IniFormat);
}

const QString KeychainService = QStringLiteral("qkvtbom");

QString keychainKey(const QString &server, const QString &login)
{
    return login + QLatin1Char('@') + server;
}

// Runs a keyring job for the login on the server to its end: the keyring
// answers through the event loop.
void runJob(QKeychain::Job &job, const QString &server, const QString &login)
{
    job.setAutoDelete(false);
    job.setKey(keychainKey(server, login));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

// An unquoted value with a comma ("host,port" typed into the file) reads as a
// list in QSettings' INI format: take it back as the text that was written.
QString text(const QSettings &s, const QString &key)
{
    const QVariant v = s.value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

} // namespace

QString SettingsStore::filePath()
{
    return settingsPath();
}

ConnectionSettings SettingsStore::load()
{
    QSettings s = userSettings();
    ConnectionSettings settings;
    settings.DbServer = text(s, QStringLiteral("Connection/DbServer")).trimmed();
    settings.DbLogin = text(s, QStringLiteral("Connection/DbLogin"));
    return settings;
}

namespace {

const char *encryptionName(Encryption e)
{
    switch (e) {
    case Encryption::Off:
        return "off";
    case Encryption::Require:
        return "require";
    case Encryption::Request:
        break;
    }
    return "request";
}

int seconds(const QSettings &s, const QString &key, int fallback)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    return ok && v >= 0 && v <= 65535 ? v : fallback;
}

void writeOptions(QSettings &s, const ConnectionOptions &o)
{
    s.setValue(QStringLiteral("Connection/LoginTimeout"), o.loginTimeoutSeconds);
    s.setValue(QStringLiteral("Connection/CommandTimeout"), o.commandTimeoutSeconds);
    s.setValue(QStringLiteral("Connection/Encrypt"), QLatin1String(encryptionName(o.encryption)));
    s.setValue(QStringLiteral("Connection/TrustServerCertificate"), o.trustServerCertificate);
    s.setValue(QStringLiteral("Connection/MaxResultMB"), o.maxResultBytes >> 20);
}

// Applies edit to the settings file and replaces the file in one step: a
// crash leaves the old file whole. QSettings edits a private copy in the
// same folder, keeping whatever else the file holds; the copy then replaces
// the file in one rename.
bool editAtomically(const std::function<void(QSettings &)> &edit, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = settingsPath();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    QTemporaryDir scratch(folder + QStringLiteral("/.qkvtbom-XXXXXX"));
    if (!scratch.isValid())
        return fail(scratch.errorString());
    const QString copy = scratch.filePath(QStringLiteral("qkvtbom.conf"));
    if (QFileInfo::exists(path) && !QFile::copy(path, copy))
        return fail(QStringLiteral("cannot read %1").arg(path));
    {
        QSettings s(copy, QSettings::IniFormat);
        edit(s);
        s.sync();
        if (s.status() != QSettings::NoError)
            return fail(QStringLiteral("cannot write %1").arg(copy));
    }
    QFile edited(copy);
    if (!edited.open(QIODevice::ReadOnly))
        return fail(edited.errorString());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(edited.readAll()) < 0 || !out.commit())
        return fail(out.errorString());
    return true;
}

} // namespace

ConnectionOptions SettingsStore::loadOptions()
{
    QSettings s = userSettings();
    ConnectionOptions o;
    o.loginTimeoutSeconds = seconds(s, QStringLiteral("Connection/LoginTimeout"), o.loginTimeoutSeconds);
    o.commandTimeoutSeconds = seconds(s, QStringLiteral("Connection/CommandTimeout"), o.commandTimeoutSeconds);
    const QString encrypt = s.value(QStringLiteral("Connection/Encrypt")).toString().trimmed().toLower();
    for (Encryption e : {Encryption::Off, Encryption::Request, Encryption::Require})
        if (encrypt == QLatin1String(encryptionName(e)))
            o.encryption = e;
    o.trustServerCertificate = s.value(QStringLiteral("Connection/TrustServerCertificate"), false).toBool();
    bool ok = false;
    const qint64 mb = s.value(QStringLiteral("Connection/MaxResultMB")).toLongLong(&ok);
    if (ok && mb > 0 && mb <= (qint64(1) << 24))
        o.maxResultBytes = mb << 20;
    return o;
}

bool SettingsStore::save(const ConnectionSettings &settings, const ConnectionOptions &options, QString *error)
{
    return editAtomically(
        [&](QSettings &s) {
            s.setValue(QStringLiteral("Connection/DbServer"), settings.DbServer);
            s.setValue(QStringLiteral("Connection/DbLogin"), settings.DbLogin);
            writeOptions(s, options);
        },
        error);
}

bool SettingsStore::saveOptions(const ConnectionOptions &options, QString *error)
{
    return editAtomically([&](QSettings &s) { writeOptions(s, options); }, error);
}

bool SettingsStore::isEmbedded(const QString &dataSource)
{
    return QDir::isAbsolutePath(dataSource);
}

QString SettingsStore::readPassword(const QString &server, const QString &login, bool *ok)
{
    QKeychain::ReadPasswordJob job(KeychainService);
    runJob(job, server, login);
    const bool found = job.error() == QKeychain::NoError;
    if (ok)
        *ok = found;
    return found ? job.textData() : QString();
}

bool SettingsStore::writePassword(const QString &server, const QString &login,
                                  const QString &password, QString *error)
{
    QKeychain::WritePasswordJob job(KeychainService);
    job.setTextData(password);
    runJob(job, server, login);
    if (job.error() != QKeychain::NoError) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

bool SettingsStore::deletePassword(const QString &server, const QString &login, QString *error)
{
    QKeychain::DeletePasswordJob job(KeychainService);
    runJob(job, server, login);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        if (error)
            *error = job.errorString();
        return false;
    }
    return true;
}

QString SettingsStore::shortDateFormat()
{
    return userSettings().value(QStringLiteral("Display/ShortDateFormat")).toString();
}

} // namespace data
