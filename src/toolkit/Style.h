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

// A font by the name the windows give ("MS Sans Serif", "細明體", …) with a
// Linux substitute, and a height in pixels as the toolkit states it (negative:
// character height).
QFont windowFont(const QString &name, int height, bool bold = false);

// The system short date format (a setting overrides the user's locale).
QString shortDateFormat();

} // namespace toolkit
