// The devices screen: the machines registered to the account, which of them this one is, and removing
// another one after the user confirms.
#pragma once

#include "features/settings/presentation/SettingsScreenViewModel.h"

#include <QVariantList>

namespace kestrow {

class DevicesViewModel : public kestrow::SettingsScreenViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The first fetch is running and there is nothing to show yet: a progress indicator.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Nothing is registered: "No devices registered" instead of the list.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    /// "1 device registered", "3 devices registered".
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    /// The tiles in the order received, each a map of id, name, platform (upper case), icon (an AppIcon
    /// name), current (this machine: badge and accent border, no remove button) and removeQuestion (the
    /// confirmation's text).
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    DevicesViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator, QObject* parent = nullptr);

    bool loading() const;
    bool empty() const;
    QString countLine() const;
    QVariantList devices() const;

    // After the user confirmed; this machine cannot be removed from here.
    Q_INVOKABLE void remove(const QString& id);

    // The icon of a platform as the backend names it, in any letter case.
    static QString platformIcon(const QString& platform);
};

} // namespace kestrow
