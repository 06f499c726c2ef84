#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

namespace toolkit {

// A PNG file (or resource) read as PNG alone: naming the format is not
// enough for Qt's reader, which would still load every image plugin to ask
// whether one wants the file. Null when the file cannot be read.
QPixmap readPng(const QString &file);

// An icon whose one picture is drawn when it is first painted, not when the
// icon is made: a window made at start-up and shown later (or never) does
// not pay for a picture that needs a font or a long drawing. The picture is
// drawn once and shared by the icon's copies; `size` is what it will measure.
QIcon drawnIcon(QSize size, std::function<QPixmap()> draw);

} // namespace toolkit
