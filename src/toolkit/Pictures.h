#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

namespace toolkit {

// A PNG file (or resource) read as PNG alone: naming the format is not
// enough for Qt's reader, which would still load every image plugin to ask
// whether one wants the file. Null when the file cannot be read.
QPixmap readPng(const QString &file);

// One picture of an icon: what it will measure, and how to make it.
struct IconPicture {
    QSize size;
    std::function<QPixmap()> make;
};

// An icon whose pictures are made when first painted or asked for, each
// once, not when the icon is made: a window made at start-up and shown later
// (or never) does not pay for pictures that need a font, a long drawing or a
// file read. The copies of the icon share the pictures; a size between them
// is served by the smallest picture at least that large (the largest when
// none is), as for an icon of pixmaps.
QIcon lazyIcon(QList<IconPicture> pictures);
// One picture drawn when first needed.
QIcon drawnIcon(QSize size, std::function<QPixmap()> draw);
// Square PNG files by their side, each read when first needed.
QIcon pngIcon(const QList<std::pair<int, QString>> &files);

} // namespace toolkit
