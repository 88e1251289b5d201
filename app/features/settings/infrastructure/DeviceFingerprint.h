// The identifier this machine registers under: the host's own, else one made once and kept in the
// preference store.
#pragma once

#include <QString>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class PreferenceStore;
class VpnPlatformInterface;

// Never throws: a host that fails or gives no identifier falls back to the stored one, and without a
// stored one 32 random lowercase hexadecimal digits are made and stored.
QCoro::Task<QString> deviceFingerprint(std::shared_ptr<VpnPlatformInterface> host,
                                       PreferenceStore& preferences);

} // namespace kestrow
