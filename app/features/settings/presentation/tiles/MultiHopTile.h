// Routing through two servers. The backend says whether it can at the moment; the choice is stored for the
// connection controller, which applies it at the next connect. Turning it on asks first, since it slows
// every connection down.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class PreferenceStore;
class SettingsRepository;

class MultiHopTile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the settings screen")

    /// False until the backend answered (or failed to): the tile stays hidden until then.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    /// On only while stored on and available.
    Q_PROPERTY(bool value READ value NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)

public:
    static inline const QString kEnabledKey = QStringLiteral("multi_hop_enabled");

    // Asks the backend at once.
    MultiHopTile(PreferenceStore& preferences, std::shared_ptr<SettingsRepository> repository,
                 QObject* parent = nullptr);

    bool loaded() const { return loaded_; }
    bool value() const { return stored_ && available_; }
    QString subtitle() const;

    // Off is stored at once. On while unavailable only says so; on while available asks for confirmation
    // (confirmationNeeded) and changes nothing until confirm().
    Q_INVOKABLE void request(bool enabled);
    Q_INVOKABLE void confirm();

signals:
    void changed();
    void confirmationNeeded();

private:
    QCoro::Task<> askBackend();
    void store(bool enabled);

    PreferenceStore& preferences_;
    std::shared_ptr<SettingsRepository> repository_;
    bool stored_;
    bool available_ = false;
    bool loaded_ = false;
};

} // namespace kestrow
