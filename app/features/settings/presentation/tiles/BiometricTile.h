// Unlocking the client with the device owner's own proof (polkit: their password, or what the desktop's
// authentication agent offers, such as a fingerprint). Shown only where an authority answers; turning it on
// asks for that proof first, so nobody switches it on for someone else.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class BiometricAuth;

class BiometricTile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the settings screen")

    /// The authority answered: the tile is shown.
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool value READ value NOTIFY changed)

public:
    // Asks whether an authority is there at once.
    explicit BiometricTile(std::shared_ptr<BiometricAuth> lock, QObject* parent = nullptr);

    bool available() const { return available_; }
    bool value() const { return value_; }

    Q_INVOKABLE void request(bool enabled);

signals:
    void changed();

private:
    QCoro::Task<> probe();
    QCoro::Task<> enable();
    void store(bool enabled);

    std::shared_ptr<BiometricAuth> lock_;
    bool available_ = false;
    bool value_ = false;
    bool asking_ = false;
};

} // namespace kestrow
