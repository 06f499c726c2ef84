#include "Pictures.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace toolkit {

namespace {

struct Picture {
    QSize size;
    std::function<QPixmap()> make;
    QPixmap made;

    const QPixmap &pixmap()
    {
        if (make) {
            made = make();
            make = nullptr;
        }
        return made;
    }
};

using Pictures = std::vector<Picture>; // smallest first

class LazyIconEngine : public QIconEngine {
public:
    explicit LazyIconEngine(std::shared_ptr<Pictures> pictures) : m_pictures(std::move(pictures)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        Picture *best = bestFor(size);
        if (!best)
            return {};
        QPixmap pm = best->pixmap();
        if (pm.isNull())
            return pm;
        if (size.isValid() && (pm.width() > size.width() || pm.height() > size.height()))
            pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Disabled and selected looks as a plain pixmap icon has them.
        if (mode != QIcon::Normal)
            return QIcon(pm).pixmap(pm.size(), mode);
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const Picture *best = bestFor(size);
        if (!best)
            return {};
        return size.isValid() ? best->size.scaled(best->size.boundedTo(size), Qt::KeepAspectRatio) : best->size;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const Picture &p : *m_pictures)
            sizes << p.size;
        return sizes;
    }

    bool isNull() override { return m_pictures->empty(); }
    QString key() const override { return QStringLiteral("toolkit.lazy"); }
    QIconEngine *clone() const override { return new LazyIconEngine(m_pictures); }

private:
    Picture *bestFor(const QSize &size) const
    {
        if (m_pictures->empty())
            return nullptr;
        if (!size.isValid())
            return &m_pictures->back();
        for (Picture &p : *m_pictures)
            if (p.size.width() >= size.width() && p.size.height() >= size.height())
                return &p;
        return &m_pictures->back();
    }

    std::shared_ptr<Pictures> m_pictures;
};

} // namespace

QPixmap readPng(const QString &file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QIcon lazyIcon(QList<IconPicture> pictures)
{
    auto shared = std::make_shared<Pictures>();
    for (IconPicture &p : pictures)
        shared->push_back({p.size, std::move(p.make), {}});
    std::stable_sort(shared->begin(), shared->end(), [](const Picture &a, const Picture &b) {
        return a.size.width() * a.size.height() < b.size.width() * b.size.height();
    });
    return QIcon(new LazyIconEngine(std::move(shared)));
}

QIcon drawnIcon(QSize size, std::function<QPixmap()> draw)
{
    return lazyIcon({{size, std::move(draw)}});
}

QIcon pngIcon(const QList<std::pair<int, QString>> &files)
{
    QList<IconPicture> pictures;
    for (const auto &entry : files) {
        const QString file = entry.second;
        pictures.append({QSize(entry.first, entry.first), [file] { return readPng(file); }});
    }
    return lazyIcon(std::move(pictures));
}

} // namespace toolkit
