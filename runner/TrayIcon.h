// The tray icon: shows whether the tunnel is connected and offers Show, Disconnect and Quit. Lives on the
// GUI thread; the VPN host tells it the state and hears "Disconnect" back through signals.
#pragma once

#include <QImage>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

class QWindow;

namespace kestrow::runner {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    static inline const QString kAsset = QStringLiteral(":/tray/TrayIcon.svg");

    explicit TrayIcon(QWindow* window, QString asset = kAsset, QObject* parent = nullptr);

    // The 18 × 18 image (drawn at twice the pixels for sharp displays): the asset, with a green dot in the
    // lower right corner when connected; nothing when the asset is missing.
    static std::optional<QImage> trayImage(bool connected, const QString& asset = kAsset);

    QMenu* menu() { return &menu_; }
    QSystemTrayIcon* icon() { return &icon_; }

public slots:
    // The host applies the state with every statistics tick; only a change redraws the icon, so that the
    // tray is not sent a new image every second.
    void applyTrayIcon(bool connected);
    void showWindow();

signals:
    void disconnectRequested();

private:
    QWindow* window_;
    QString asset_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    std::optional<bool> shownConnected_;
};

} // namespace kestrow::runner
