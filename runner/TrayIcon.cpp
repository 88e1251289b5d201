/*
 * Builds the tray menu and draws the icon that tells a connected tunnel from a disconnected one.
 * The constructor wires the menu, draws the disconnected state and only then shows the icon. Later
 * states come in through applyTrayIcon, which skips a repeat and asks trayImage for the picture,
 * falling back to symbolIcon when the asset is absent. Disconnect is only signalled outwards,
 * while Show and Quit act directly.
 */
#include "TrayIcon.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QWindow>

namespace kestrow::runner {

namespace {

constexpr int kPoints = 18;
constexpr int kScale = 2;
// The system green of the platform the icon was designed for; reads well on light and dark panels.
const QColor kConnectedGreen(52, 199, 89);

// Without the asset the state still shows, as the symbol alone.
QIcon symbolIcon(bool connected) {
    QImage image(kPoints * kScale, kPoints * kScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(kPoints * kScale - 6);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, connected ? QStringLiteral("🟢") : QStringLiteral("🔒"));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TrayIcon::TrayIcon(QWindow* window, QString asset, QObject* parent)
    : QObject(parent)
    , window_(window)
    , asset_(std::move(asset)) {
    menu_.addAction(QStringLiteral("Show Kestrow VPN"), this, &TrayIcon::showWindow);
    menu_.addSeparator();
    menu_.addAction(QStringLiteral("Disconnect"), this, &TrayIcon::disconnectRequested);
    menu_.addSeparator();
    QAction* quit = menu_.addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // The tray icon does not take ownership of the menu; menu_ is declared before icon_ and so is
    // destroyed after it.
    icon_.setContextMenu(&menu_);
    icon_.setToolTip(QStringLiteral("Kestrow VPN"));
    applyTrayIcon(false);
    icon_.show();
}

std::optional<QImage> TrayIcon::trayImage(bool connected, const QString& asset) {
    if (!QFile::exists(asset))
        return std::nullopt;
    QImage canvas(kPoints * kScale, kPoints * kScale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // With a ratio of 2 the painter counts in points over 36 × 36 pixels, so the coordinates below
    // run from 0 to 18.
    canvas.setDevicePixelRatio(kScale);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(QRectF(0, 0, kPoints, kPoints), QImage(asset));
    if (connected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kConnectedGreen);
        // 6 × 6 in the lower right corner.
        painter.drawEllipse(QRectF(12, 12, 6, 6));
    }
    painter.end();
    return canvas;
}

void TrayIcon::applyTrayIcon(bool connected) {
    // shownConnected_ starts empty, and an empty optional is not equal to false, so the
    // constructor's first call still draws.
    if (shownConnected_ == connected)
        return;
    shownConnected_ = connected;
    const auto image = trayImage(connected, asset_);
    icon_.setIcon(image ? QIcon(QPixmap::fromImage(*image)) : symbolIcon(connected));
}

void TrayIcon::showWindow() {
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->requestActivate();
}

} // namespace kestrow::runner
