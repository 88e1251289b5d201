// What the user reads in the message bar about the preference file: where a setting could not be saved,
// and that a file which could not be read at start was set aside.
#pragma once

#include <QString>
#include <optional>

namespace kestrow {

class PreferenceStore;

namespace PreferenceNotices {

// From now on, every write the store does not take is shown with the file's path and the reason.
void showWriteFailures(PreferenceStore& store);
// The text for a file found unreadable at start; nothing when it was read or absent.
std::optional<QString> unreadableAtStart(const PreferenceStore& store);

} // namespace PreferenceNotices

} // namespace kestrow
