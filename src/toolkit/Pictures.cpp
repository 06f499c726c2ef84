#include "Pictures.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>

#include <memory>

namespace toolkit {

namespace {

struct Picture {
    QSize size;
    std::function<QPixmap()> draw;
    QPixmap drawn;

    const QPixmap &pixmap()
    {
        if (draw) {
            drawn = draw();
            draw = nullptr;
        }
        return drawn;
    }
};

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(std::shared_ptr<Picture> picture) : m_picture(std::move(picture)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap pm = pixmap(rect.size(), mode, state);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pm = m_picture->pixmap();
        if (pm.isNull())
            return pm;
        if (size.isValid() && pm.size() != size && (pm.width() > size.width() || pm.height() > size.height()))
            pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Disabled and selected looks as a plain pixmap icon has them.
        if (mode != QIcon::Normal)
            return QIcon(pm).pixmap(pm.size(), mode);
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return m_picture->size.boundedTo(size.isValid() ? size : m_picture->size);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_picture->size}; }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("toolkit.drawn"); }
    QIconEngine *clone() const override { return new DrawnIconEngine(m_picture); }

private:
    std::shared_ptr<Picture> m_picture;
};

} // namespace

QPixmap readPng(const QString &file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon drawnIcon(QSize size, std::function<QPixmap()> draw)
{
    return QIcon(new DrawnIconEngine(std::make_shared<Picture>(Picture{size, std::move(draw), {}})));
}

} // namespace toolkit
