// Sharing anonymous crash reports: the consent given at the first start, changed here. The consent service
// stores and applies it at once and tells the backend afterwards, so the switch does not wait for the
// network.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class ConsentService;

class DiagnosticsTile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with the settings screen")

    Q_PROPERTY(bool value READ value NOTIFY changed)

public:
    explicit DiagnosticsTile(std::shared_ptr<ConsentService> consent, QObject* parent = nullptr);

    bool value() const;

    Q_INVOKABLE void request(bool enabled);

signals:
    void changed();

private:
    std::shared_ptr<ConsentService> consent_;
};

} // namespace kestrow
