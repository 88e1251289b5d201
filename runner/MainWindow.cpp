#include "MainWindow.h"

#include "WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrow::runner {

MainWindow::MainWindow(channel::BinaryMessenger& hostMessenger)
    : hostMessenger_(hostMessenger) {
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(QColor(0x0b, 0x10, 0x20));
}

void MainWindow::wake() {
    QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen();
    setGeometry(mainWindowFrame(target ? std::optional(target->availableGeometry()) : std::nullopt));
    setMinimumSize(kMinimumWindowSize);
}

} // namespace kestrow::runner
