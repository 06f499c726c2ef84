// A reference for the start-up benchmark: the bare window with one line of
// Chinese and Latin text in the windows' font, drawn in the faces that stand
// in for it. What any window of the program pays before its first text
// shows (the font configuration read, the faces opened, the glyphs shaped)
// and the bare window does not.
#include "toolkit/Style.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    toolkit::useSubstituteFonts();
    QWidget window;
    window.resize(800, 600);
    window.setFont(toolkit::windowFont(QStringLiteral("MS Sans Serif"), -11));
    auto *label = new QLabel(QStringLiteral("主件料號 BOM-0001"), &window);
    label->move(10, 10);
    window.show();
    return app.exec();
}
