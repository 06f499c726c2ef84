#include "BomPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace bom {

namespace {

QPixmap boxPicture(bool ticked)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawRect(1, 1, 13, 13);
    if (ticked) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x00, 0x00, 0xE0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(4.0, 8.0);
        tick.lineTo(7.0, 11.0);
        tick.lineTo(12.0, 4.5);
        p.drawPath(tick);
    }
    return pm;
}

QPixmap blank()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

void page(QPainter &p, const QRectF &r)
{
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

QPixmap draw(ToolIcon kind)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case ToolIcon::Add: // a page with a green plus
        page(p, QRectF(2.5, 1.5, 9, 12));
        p.setPen(QPen(QColor(0x00, 0x90, 0x00), 2.5));
        p.drawLine(QPointF(12, 8), QPointF(12, 15));
        p.drawLine(QPointF(8.5, 11.5), QPointF(15.5, 11.5));
        break;
    case ToolIcon::Delete: // a red cross
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case ToolIcon::Edit: // a pencil over a page
        page(p, QRectF(1.5, 1.5, 10, 13));
        p.setPen(QPen(QColor(0xC0, 0x80, 0x00), 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(14, 3), QPointF(6, 11));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(6, 11), QPointF(4.5, 13.5));
        break;
    case ToolIcon::Query: // a magnifier
        p.setPen(QPen(QColor(0x20, 0x40, 0x90), 2));
        p.setBrush(QColor(0xC8, 0xE0, 0xFF));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        break;
    case ToolIcon::Save: // a disk
        p.setPen(QColor(0x20, 0x20, 0x60));
        p.setBrush(QColor(0x30, 0x50, 0xA0));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0xD0, 0xD0, 0xD0));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        break;
    case ToolIcon::Cancel: // a red circle with a bar
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 6, 6);
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        break;
    case ToolIcon::Copy: // two pages
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case ToolIcon::Confirm: // a green tick
        p.setPen(QPen(QColor(0x00, 0x90, 0x00), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6, 12.5), QPointF(13.5, 3.5)}));
        break;
    case ToolIcon::Exit: // a door with an arrow
        p.setPen(QColor(0x50, 0x30, 0x10));
        p.setBrush(QColor(0xA0, 0x70, 0x40));
        p.drawRect(QRectF(1.5, 1.5, 7, 13));
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(8, 8), QPointF(15, 8));
        p.drawPolyline(QPolygonF({QPointF(12, 5), QPointF(15, 8), QPointF(12, 11)}));
        break;
    case ToolIcon::ItemList: // a list
        page(p, QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(0x20, 0x40, 0x90), 1.5));
        for (double y : {5.0, 8.0, 11.0})
            p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    case ToolIcon::Calendar: // a calendar leaf
        page(p, QRectF(1.5, 2.5, 13, 12));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(0xC0, 0x20, 0x20));
        p.setPen(QColor(0x40, 0x40, 0x40));
        for (double x : {4.5, 8.0, 11.5})
            for (double y : {8.5, 11.5})
                p.drawPoint(QPointF(x, y));
        break;
    }
    return pm;
}

QPixmap greyed(const QPixmap &pm)
{
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int g = 128 + qGray(c.rgb()) / 2;
            img.setPixelColor(x, y, QColor(g, g, g, c.alpha()));
        }
    return QPixmap::fromImage(img);
}

} // namespace

QPixmap tickedBoxPicture()
{
    return boxPicture(true);
}

QPixmap emptyBoxPicture()
{
    return boxPicture(false);
}

QIcon toolIcon(ToolIcon kind)
{
    const QPixmap pm = draw(kind);
    QIcon icon(pm);
    if (kind == ToolIcon::Edit)
        icon.addPixmap(greyed(pm), QIcon::Disabled);
    return icon;
}

} // namespace bom
