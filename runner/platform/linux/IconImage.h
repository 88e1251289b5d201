// An icon file as a square PNG image, off the GUI thread: QImageReader (SVG through Qt's image-format plugin)
// rather than QIcon, which belongs to the GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestrow::runner {

// The image scaled to fit `side` × `side` with its proportions kept, centred on a transparent square.
// Nothing when the file is no image Qt can read.
std::optional<QByteArray> squarePng(const QString& path, int side);

} // namespace kestrow::runner
