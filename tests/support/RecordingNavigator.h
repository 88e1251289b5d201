// A page navigator that only writes down where a view model sent the application: "go /home",
// "push /register", "back /login", with the extra value after a space when there is one.
#pragma once

#include "core/router/Navigator.h"

#include <QStringList>
#include <memory>

namespace kestrow::testing {

struct RecordingNavigator {
    std::shared_ptr<QStringList> trail = std::make_shared<QStringList>();

    Navigator navigator() const {
        auto record = [trail = trail](const QString& verb, const QString& location, const QVariant& extra) {
            *trail << (extra.isValid() ? QString("%1 %2 %3").arg(verb, location, extra.toString())
                                       : QString("%1 %2").arg(verb, location));
        };
        return Navigator{
            .go = [record](const QString& location, const QVariant& extra) { record("go", location, extra); },
            .push = [record](const QString& location,
                             const QVariant& extra) { record("push", location, extra); },
            .back = [record](const QString& fallback) { record("back", fallback, {}); },
        };
    }
    QStringList visited() const { return *trail; }
};

} // namespace kestrow::testing
