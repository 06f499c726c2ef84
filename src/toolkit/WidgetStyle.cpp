#include "WidgetStyle.h"

#include "Pictures.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

namespace toolkit {

namespace {

// Qt's own arrow pictures, the ones the style falls back to where the theme
// has none, each read when first drawn.
QIcon builtInArrow(const char *direction)
{
    QList<std::pair<int, QString>> files;
    for (int side : {16, 32, 128})
        files.append({side, QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png")
                                .arg(QLatin1String(direction))
                                .arg(side)});
    return pngIcon(files);
}

class ToolkitStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ArrowLeft || icon == SP_ArrowRight) {
            static const QIcon left = builtInArrow("left"), right = builtInArrow("right");
            return icon == SP_ArrowLeft ? left : right;
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void useWidgetStyle()
{
    static bool done = false;
    if (done || !qApp)
        return;
    done = true;
    QApplication::setStyle(new ToolkitStyle); // the application owns it
}

} // namespace toolkit
