#include "Style.h"

#include "data/ConnectionSettings.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>

#include <algorithm>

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

// The faces, all from the distribution's font packages (see scripts/setup.sh).
// PT Sans is narrow enough that the windows' boxes hold their mixed Latin and
// Chinese texts (經(94)保字第0121號 in the 121-pixel 核準文號 box); AR PL UMing
// is a Ming face with half-width Latin, as the Traditional Chinese system's
// own UI face. Noto Sans CJK and DejaVu Sans cover the characters those lack;
// with the whole list given, no character sends the text engine looking for
// fallbacks of its own.
const QString LatinFace = QStringLiteral("PT Sans");
const QString MingFace = QStringLiteral("AR PL UMing TW");
const QString CoverCjk = QStringLiteral("Noto Sans CJK TC");
const QString CoverAll = QStringLiteral("DejaVu Sans");

enum class Kind { Sans, Ming, Other };

Kind kindOf(const QString &name)
{
    static const QStringList ming = {
        QStringLiteral("細明體"), QStringLiteral("新細明體"), QStringLiteral("MingLiU"),
        QStringLiteral("PMingLiU"),
    };
    static const QStringList sans = {
        QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("MS Shell Dlg"),  QStringLiteral("Tahoma"),
        QStringLiteral("Arial"),         QStringLiteral("Verdana"),
    };
    if (ming.contains(name, Qt::CaseInsensitive))
        return Kind::Ming;
    if (sans.contains(name, Qt::CaseInsensitive) || name.isEmpty())
        return Kind::Sans;
    return Kind::Other;
}

// The Chinese of the windows is one em a character, and their widths were
// laid out for it at no more than 13 pixels: 標準批量 takes 52 of its
// 60-pixel column there and 64 at 16, and the flag letter under a 16-pixel
// picture stays covered.
constexpr int LargestPixelSize = 13;

} // namespace

QStringList substituteFaces(const QString &name)
{
    static const QStringList sans = {LatinFace, MingFace, CoverCjk, CoverAll};
    static const QStringList ming = {MingFace, CoverCjk, LatinFace, CoverAll};
    switch (kindOf(name)) {
    case Kind::Sans: return sans;
    case Kind::Ming: return ming;
    case Kind::Other: break;
    }
    return QStringList{name} + sans;
}

int substitutePixelSize(int height)
{
    // A positive height is the cell height, of which the character takes
    // about four fifths.
    const int pixels = height < 0 ? -height : (height * 4 + 2) / 5;
    return std::clamp(pixels > 0 ? pixels : 11, 1, LargestPixelSize);
}

QFont windowFont(const QString &name, int height, bool bold)
{
    QFont font;
    font.setFamilies(substituteFaces(name));
    font.setPixelSize(substitutePixelSize(height));
    font.setBold(bold);
    return font;
}

QFont messageFont()
{
    // The system's message font at 9 points: Chinese in its Ming face, Latin
    // proportional as that font's own is (the Ming face's Latin letters here
    // are all one width, "Ctrl+C" and file names would read as typed on a
    // terminal). The same faces as the windows' sans serif, so that popups
    // add no fallback search of their own at start-up.
    return windowFont(QStringLiteral("MS Shell Dlg"), -12);
}

void useSubstituteFonts()
{
    static bool done = false;
    if (done || !qApp)
        return;
    done = true;
    for (const QString &name : {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                QStringLiteral("MS Shell Dlg"), QStringLiteral("細明體"),
                                QStringLiteral("新細明體"), QStringLiteral("MingLiU"),
                                QStringLiteral("PMingLiU")})
        QFont::insertSubstitutions(name, substituteFaces(name));
    QApplication::setFont(messageFont());
}

QString shortDateFormat()
{
    QString configured = data::SettingsStore::shortDateFormat();
    if (!configured.isEmpty())
        return configured;
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

} // namespace toolkit
