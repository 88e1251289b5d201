#include "core/storage/PreferenceNotices.h"

#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"

namespace kestrow::PreferenceNotices {

void showWriteFailures(PreferenceStore& store) {
    const QString text =
        QStringLiteral("Settings could not be saved to %1 (%2). The settings saved before are kept.");
    store.setWriteFailureListener([path = store.filePath(), text](const QString& reason) {
        MessageBar::instance().showError(text.arg(path, reason));
    });
}

std::optional<QString> unreadableAtStart(const PreferenceStore& store) {
    if (!store.foundUnreadable())
        return std::nullopt;
    QString text = QStringLiteral("The settings file could not be read, so the default settings are in use.");
    if (!store.setAsidePath().isEmpty())
        text += QStringLiteral(" The damaged file was kept as %1.").arg(store.setAsidePath());
    return text;
}

} // namespace kestrow::PreferenceNotices
