// A page navigator that only writes down where a view model sent the application: "go /home",
// "push /register", "back /login", "close true", with the extra value after a space when there is one (a map
// as key=value pairs). A page pushed for a result closes with `result` (nothing unless a test sets it) as
// soon as it is pushed.
#pragma once

#include "core/router/Navigator.h"

#include <QStringList>
#include <memory>

namespace kestrow::testing {

struct RecordingNavigator {
    std::shared_ptr<QStringList> trail = std::make_shared<QStringList>();
    std::shared_ptr<QVariant> result = std::make_shared<QVariant>();

    Navigator navigator() const {
        auto record = [trail = trail](const QString& verb, const QString& location, const QVariant& extra) {
            *trail << (extra.isValid() ? QString("%1 %2 %3").arg(verb, location, describe(extra))
                                       : QString("%1 %2").arg(verb, location));
        };
        return Navigator{
            .go = [record](const QString& location, const QVariant& extra) { record("go", location, extra); },
            .push = [record](const QString& location,
                             const QVariant& extra) { record("push", location, extra); },
            .back = [record](const QString& fallback) { record("back", fallback, {}); },
            .pushForResult = [record, result = result](const QString& location,
                                                       const QVariant& extra) -> QCoro::Task<QVariant> {
                record("push", location, extra);
                co_return *result;
            },
            .close = [trail = trail](const QVariant& value) { *trail << "close " + value.toString(); },
        };
    }
    QStringList visited() const { return *trail; }

    // A text as it is; a map as "key=value" pairs in key order.
    static QString describe(const QVariant& extra) {
        if (extra.typeId() != QMetaType::QVariantMap)
            return extra.toString();
        QStringList pairs;
        const QVariantMap map = extra.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            pairs << it.key() + "=" + it.value().toString();
        return pairs.join(' ');
    }
};

} // namespace kestrow::testing
