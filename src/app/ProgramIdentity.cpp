#include "ProgramIdentity.h"

#include "toolkit/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

namespace {

// Every window hands the window system each size of its icon, as pixels,
// when it is made; sizes above this serve launchers and menus, which take
// the icon from the desktop entry instead.
constexpr int LargestWindowIcon = 128;

// The rendered sizes of the program's icon in a hicolor folder, each file
// read when first needed.
QIcon iconFiles(const QString &hicolor)
{
    QList<std::pair<int, QString>> files;
    const QDir dir(hicolor);
    for (const QString &folder : dir.entryList({QStringLiteral("*x*")}, QDir::Dirs)) {
        const QString file = dir.filePath(folder + QStringLiteral("/apps/") + DesktopId + QStringLiteral(".png"));
        const int side = folder.section(QLatin1Char('x'), 0, 0).toInt();
        if (side > 0 && side <= LargestWindowIcon && QFileInfo::exists(file))
            files.append({side, file});
    }
    return files.isEmpty() ? QIcon() : toolkit::pngIcon(files);
}

// The theme's icon (which a theme the user chose may replace) in the sizes
// windows carry.
QIcon windowSizesOf(const QIcon &themed)
{
    QList<toolkit::IconPicture> pictures;
    for (const QSize &size : themed.availableSizes())
        if (size.width() <= LargestWindowIcon && size.height() <= LargestWindowIcon)
            pictures.append({size, [themed, size] { return themed.pixmap(size); }});
    return pictures.isEmpty() ? themed : toolkit::lazyIcon(std::move(pictures));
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
        icon = windowSizesOf(QIcon::fromTheme(DesktopId));
    } else {
        icon = iconFiles(icons + QStringLiteral("/hicolor"));
    }
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}
