// The part the devices and active-sessions screens share: a list the route's cubit fetched at once, the
// progress indicator while the first fetch runs, the word that there is nothing, and the line that counts
// what there is.
#pragma once

#include "features/settings/presentation/SettingsScreenViewModel.h"

namespace kestrow {

class AccountListViewModel : public kestrow::SettingsScreenViewModel {
    Q_OBJECT
    QML_ANONYMOUS

    /// The first fetch is running and there is nothing to show yet: a progress indicator.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Nothing listed: the screen says so instead of showing the list and its count line.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    /// How many rows there are, in words.
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)

public:
    bool loading() const;
    bool empty() const { return !loading() && listed() == 0; }
    QString countLine() const { return countLineFor(listed()); }

protected:
    using SettingsScreenViewModel::SettingsScreenViewModel;

    virtual qsizetype listed() const = 0;
    virtual QString countLineFor(qsizetype count) const = 0;
};

} // namespace kestrow
