#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace toolkit {

// The system colours the windows name, as the default Windows scheme of the
// program's time has them, and the toolkit's sky blue.
namespace SystemColor {
QColor window();
QColor windowText();
QColor buttonFace();
QColor inactiveCaptionText();
QColor hotLight();
QColor skyBlue();
} // namespace SystemColor

// A font by the name the windows give ("MS Sans Serif", "細明體", …) drawn in
// the faces that stand in for it here, and a height in pixels as the toolkit
// states it (negative: character height; positive: cell height).
QFont windowFont(const QString &name, int height, bool bold = false);

// The faces that stand in for a family the windows name, in the order they
// are tried for each character: the face for Latin text first, then the Ming
// face for Chinese, then faces that cover what those two lack.
QStringList substituteFaces(const QString &name);

// The pixel size the substitutes are drawn at for a requested height.
int substitutePixelSize(int height);

// The font of message boxes, tooltips, menus and the toolkit's own dialogs:
// everything that has no window font of its own.
QFont messageFont();

// Registers the substitutes under the family names the windows use, so that
// any font naming them resolves at once without a search for fallbacks, and
// makes messageFont() the application's font. Once, after the application
// object exists; later calls do nothing.
void useSubstituteFonts();

// The system short date format (a setting overrides the user's locale).
QString shortDateFormat();

} // namespace toolkit
