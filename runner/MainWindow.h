// The main window: a Qt Quick view whose engine App fills with its root view.
#pragma once

#include <QQuickView>

namespace kestrow::channel {
class BinaryMessenger;
}

namespace kestrow::runner {

class MainWindow : public QQuickView {
    Q_OBJECT
public:
    explicit MainWindow(channel::BinaryMessenger& hostMessenger);

    // Sizes and centres the window on its screen and sets up what lives beside it.
    void wake();

private:
    channel::BinaryMessenger& hostMessenger_;
};

} // namespace kestrow::runner
