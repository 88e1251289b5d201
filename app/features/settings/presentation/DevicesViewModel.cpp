/*
 * Turns the device list in the cubit's state into tiles and a count line, and asks for a removal.
 * Nothing is cached here: tiles and count are read from the state at each call, so they agree with
 * each other after a changed signal. A removal goes through the base's act(), which reports a
 * failure.
 */
#include "features/settings/presentation/DevicesViewModel.h"

#include "core/i18n/Texts.h"
#include "features/settings/application/SettingsCubit.h"

#include <QVariantMap>
#include <algorithm>

namespace kestrow {

DevicesViewModel::DevicesViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator, QObject* parent)
    : AccountListViewModel(std::move(cubit), std::move(navigator), parent) {}

QString DevicesViewModel::countLineFor(qsizetype count) const {
    const AppL10n& texts = *Texts::instance().current();
    // One device has a text of its own, while other counts, zero included, fill the placeholder of
    // the plural text.
    return count == 1 ? texts.oneDeviceRegistered() : texts.devicesRegistered().arg(count);
}

QString DevicesViewModel::platformIcon(const QString& platform) {
    const QString word = platform.toLower();
    if (word == QLatin1String("ios") || word == QLatin1String("macos"))
        return QStringLiteral("phone");
    if (word == QLatin1String("android"))
        return QStringLiteral("android");
    if (word == QLatin1String("windows") || word == QLatin1String("linux"))
        return QStringLiteral("computer");
    // A platform not named above, an empty one included, still gets an icon.
    return QStringLiteral("devices");
}

QVariantList DevicesViewModel::devices() const {
    QVariantList tiles;
    for (const Device& device : state().devices) {
        tiles.append(QVariantMap{
            {QStringLiteral("id"), device.id},
            {QStringLiteral("name"), device.name},
            {QStringLiteral("platform"), device.platform.toUpper()},
            {QStringLiteral("icon"), platformIcon(device.platform)},
            {QStringLiteral("current"), device.isCurrent},
            {QStringLiteral("removeQuestion"),
             Texts::instance().current()->removeDeviceQuestion().arg(device.name)},
        });
    }
    return tiles;
}

void DevicesViewModel::remove(const QString& id) {
    if (isClosed())
        return;
    // The id is looked up again because the list may have changed while the confirmation was open:
    // an id no longer listed, or this machine's own, sends nothing.
    const QList<Device>& listed = state().devices;
    const bool removable = std::any_of(listed.begin(), listed.end(), [&](const Device& device) {
        return device.id == id && !device.isCurrent;
    });
    if (removable)
        act(cubit().revokeDevice(id));
}

} // namespace kestrow
