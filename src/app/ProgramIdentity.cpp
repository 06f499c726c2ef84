#include "ProgramIdentity.h"

#include "toolkit/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace {

// The rendered sizes of the program's icon in a hicolor folder, read as
// files.
QIcon iconFiles(const QString &hicolor)
{
    QIcon icon;
    const QDir dir(hicolor);
    for (const QString &folder : dir.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QString file = dir.filePath(folder + QStringLiteral("/apps/") + DesktopId + QStringLiteral(".png"));
        const int side = folder.section(QLatin1Char('x'), 0, 0).toInt();
        if (side > 0 && QFileInfo::exists(file))
            icon.addPixmap(toolkit::readPng(file));
    }
    return icon;
}

} // namespace

void setProgramIdentity()
{
    QCoreApplication::setApplicationName(ProgramName);
    QGuiApplication::setDesktopFileName(DesktopId);
    // The icons beside the program (share/icons next to bin/): installed,
    // the theme finds it there through the folder's icon cache (and a theme
    // the user chose may replace it). Without a cache, as in the build
    // folder, the theme would look in each of hicolor's thousand folders
    // there for every themed icon any window asks for, so the files are
    // read directly and the folder stays out of the theme's search.
    const QString icons = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons"));
    QStringList paths = QIcon::themeSearchPaths();
    QIcon icon;
    if (paths.contains(icons) || QFileInfo::exists(icons + QStringLiteral("/hicolor/icon-theme.cache"))) {
        if (!paths.contains(icons)) {
            paths.prepend(icons);
            QIcon::setThemeSearchPaths(paths);
        }
        icon = QIcon::fromTheme(DesktopId);
    } else {
        icon = iconFiles(icons + QStringLiteral("/hicolor"));
    }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}
