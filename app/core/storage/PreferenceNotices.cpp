/*
 * Turns what the preference store reports about its file into localised text: write failures go to
 * the message bar as they happen, while the unreadable-file notice is only returned to the caller.
 */
#include "core/storage/PreferenceNotices.h"

#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"

namespace kestrow::PreferenceNotices {

void showWriteFailures(PreferenceStore& store) {
    // The path is copied into the closure, so the listener holds no reference to the store.
    store.setWriteFailureListener([path = store.filePath()](const QString& reason) {
        MessageBar::instance().showError(
            Texts::instance().current()->noticeSettingsNotSaved().arg(path, reason));
    });
}

std::optional<QString> unreadableAtStart(const PreferenceStore& store) {
    if (!store.foundUnreadable())
        return std::nullopt;
    const AppL10n& texts = *Texts::instance().current();
    QString text = texts.noticeSettingsUnreadable();
    if (!store.setAsidePath().isEmpty())
        text += QLatin1Char(' ') + texts.noticeDamagedFileKept().arg(store.setAsidePath());
    return text;
}

} // namespace kestrow::PreferenceNotices
