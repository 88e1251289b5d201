#include "features/auth/presentation/OnboardingViewModel.h"

#include "core/storage/PreferenceStore.h"

#include <QDebug>

namespace kestrow {

OnboardingViewModel::OnboardingViewModel(PreferenceStore& preferences, Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , preferences_(preferences)
    , navigator_(std::move(navigator)) {}

void OnboardingViewModel::setIndex(int index) {
    if (index == index_ || index < 0 || index >= kSlideCount)
        return;
    index_ = index;
    emit indexChanged();
}

void OnboardingViewModel::next() {
    if (lastSlide())
        finish();
    else
        setIndex(index_ + 1);
}

void OnboardingViewModel::skip() {
    finish();
}

void OnboardingViewModel::finish() {
    if (isClosed())
        return;
    // Not remembering it only shows the slides once more; the user still gets to sign in now.
    if (!preferences_.setBool(kSeenKey, true))
        qWarning() << "[Onboarding] could not remember that the slides were seen";
    navigator_.go(QStringLiteral("/login"), {});
}

} // namespace kestrow
