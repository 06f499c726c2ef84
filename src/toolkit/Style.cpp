#include "Style.h"

#include "data/ConnectionSettings.h"

#include <QLocale>
#include <QStringList>

namespace toolkit {

namespace SystemColor {
// The default Windows scheme (the blue XP theme's classic colour table).
QColor window() { return QColor(0xFF, 0xFF, 0xFF); }
QColor windowText() { return QColor(0x00, 0x00, 0x00); }
QColor buttonFace() { return QColor(0xEC, 0xE9, 0xD8); }
QColor inactiveCaptionText() { return QColor(0xD8, 0xE4, 0xF8); }
QColor hotLight() { return QColor(0x00, 0x00, 0x80); }
QColor skyBlue() { return QColor(0xA6, 0xCA, 0xF0); }
} // namespace SystemColor

namespace {

// Faces installed on the target systems, in the order they are tried. The
// Latin face comes first; the Ming face covers the Chinese text, as the
// Traditional Chinese system links its UI fonts to its Ming face.
QStringList substitutes(const QString &name)
{
    const QString ming = QStringLiteral("AR PL UMing TW");
    const QString cjkSans = QStringLiteral("Noto Sans CJK TC");
    const QString sans = QStringLiteral("DejaVu Sans");
    static const QStringList mingNames = {
        QStringLiteral("細明體"), QStringLiteral("新細明體"), QStringLiteral("MingLiU"),
        QStringLiteral("PMingLiU"),
    };
    static const QStringList sansNames = {
        QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Tahoma"),        QStringLiteral("Arial"),
        QStringLiteral("Verdana"),
    };
    if (mingNames.contains(name, Qt::CaseInsensitive))
        return {ming, cjkSans, sans};
    if (sansNames.contains(name, Qt::CaseInsensitive) || name.isEmpty())
        return {sans, ming, cjkSans};
    return {name, sans, ming, cjkSans};
}

} // namespace

QFont windowFont(const QString &name, int height, bool bold)
{
    QFont font;
    font.setFamilies(substitutes(name));
    // A negative height is the character height in pixels; a positive one is
    // the cell height, of which the character takes about four fifths.
    const int pixels = height < 0 ? -height : (height * 4 + 2) / 5;
    font.setPixelSize(pixels > 0 ? pixels : 11);
    font.setBold(bold);
    return font;
}

QString shortDateFormat()
{
    const QString configured = data::SettingsStore::shortDateFormat();
    if (!configured.isEmpty())
        return configured;
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

} // namespace toolkit
