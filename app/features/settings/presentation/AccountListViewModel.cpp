/*
 * Reports loading only until rows exist, so refetching does not hide them.
 */
#include "features/settings/presentation/AccountListViewModel.h"

namespace kestrow {

bool AccountListViewModel::loading() const {
    return state().status == SettingsStatus::Loading && listed() == 0;
}

} // namespace kestrow
