/*
 * Asks for the image's own size first, has the reader decode straight to the fitted size, centres
 * the result on a transparent canvas and encodes that as PNG in memory; an unreadable image or a
 * failed encoding gives nullopt.
 */
#include "IconImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace kestrow::runner {

std::optional<QByteArray> squarePng(const QString& path, int side) {
    QImageReader reader(path);
    const QSize original = reader.size();
    if (original.isEmpty())
        return std::nullopt;
    // Vector images are drawn at the size rather than scaled afterwards; the reader scales the others.
    reader.setScaledSize(original.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1}));
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;

    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    // With side 32, a 48 × 24 image arrives here as 32 × 16 and is drawn at (0, 8).
    painter.drawImage((side - image.width()) / 2, (side - image.height()) / 2, image);
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!square.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace kestrow::runner
