/*
 * Replaces the panel's content and signals only real changes, first saving the outgoing content
 * for value() while hidden.
 */
#include "features/vpn/presentation/StealthPanelModel.h"

namespace kestrow {

void StealthPanelModel::show(const std::optional<NembraStealthPanelContent>& content) {
    if (content == content_)
        return;
    if (content_)
        last_ = *content_;
    content_ = content;
    emit changed();
}

} // namespace kestrow
