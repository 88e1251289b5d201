// The devices screen: the machines registered to the account, which of them this one is, and removing
// another one after the user confirms.
#pragma once

#include "features/settings/presentation/AccountListViewModel.h"

#include <QVariantList>

namespace kestrow {

// The count line reads "1 device registered", "3 devices registered".
class DevicesViewModel : public kestrow::AccountListViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The tiles in the order received, each a map of id, name, platform (upper case), icon (an AppIcon
    /// name), current (this machine: badge and accent border, no remove button) and removeQuestion (the
    /// confirmation's text).
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)

public:
    DevicesViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator, QObject* parent = nullptr);

    QVariantList devices() const;

    // After the user confirmed; this machine cannot be removed from here.
    Q_INVOKABLE void remove(const QString& id);

    // The icon of a platform as the backend names it, in any letter case.
    static QString platformIcon(const QString& platform);

private:
    qsizetype listed() const override { return state().devices.size(); }
    QString countLineFor(qsizetype count) const override;
};

} // namespace kestrow
