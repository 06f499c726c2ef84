#include "SearchPictures.h"

#include "toolkit/Style.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace search {

namespace {

QPixmap transparentPixmap(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

// A mark on the left and a word beside it, as one picture for a button without caption.
QPixmap wordPicture(const QString &word, const std::function<void(QPainter &)> &mark)
{
    QPixmap pm = transparentPixmap(WordPictureSize.width(), WordPictureSize.height());
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    mark(p);
    p.setPen(Qt::black);
    p.setFont(toolkit::windowFont(QStringLiteral("細明體"), -15));
    p.drawText(QRect(24, 0, 40, 22), Qt::AlignVCenter | Qt::AlignLeft, word);
    return pm;
}

} // namespace

QPixmap okPicture()
{
    static const QPixmap pm = wordPicture(QStringLiteral("確定"), [](QPainter &p) {
        QPen pen(QColor(0, 150, 0), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath path;
        path.moveTo(3, 11);
        path.lineTo(8, 17);
        path.lineTo(19, 4);
        p.drawPath(path);
    });
    return pm;
}

QPixmap cancelPicture()
{
    static const QPixmap pm = wordPicture(QStringLiteral("取消"), [](QPainter &p) {
        QPen pen(QColor(210, 0, 0), 3.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(4, 4), QPointF(17, 17));
        p.drawLine(QPointF(17, 4), QPointF(4, 17));
    });
    return pm;
}

QPixmap binPicture()
{
    static const QPixmap pm = [] {
        QPixmap drawn = transparentPixmap(SmallPictureSize.width(), SmallPictureSize.height());
        QPainter p(&drawn);
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(2, 2, 11, 2);         // lid
        p.drawRect(6, 0, 3, 2);          // handle
        p.drawRect(3, 4, 9, 11);         // body
        for (int x : {5, 7, 9})
            p.drawLine(x, 6, x, 13);
        return drawn;
    }();
    return pm;
}

QPixmap downArrowPicture()
{
    static const QPixmap pm = [] {
        QPixmap drawn = transparentPixmap(SmallPictureSize.width(), SmallPictureSize.height());
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(0, 64, 224));
        const QPointF arrow[] = {{5, 1}, {11, 1}, {11, 8}, {15, 8}, {8, 15}, {1, 8}, {5, 8}};
        p.drawPolygon(arrow, 7);
        return drawn;
    }();
    return pm;
}

} // namespace search
