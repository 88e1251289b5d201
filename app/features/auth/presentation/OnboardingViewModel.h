// The onboarding slides shown once on this machine before the first sign-in: which slide is showing,
// and finishing them (by Skip or by Get started), which is remembered so they never show again.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QtQml/qqmlregistration.h>

namespace kestrow {

class PreferenceStore;

class OnboardingViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The slide on screen, from 0.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    /// How many slides there are.
    Q_PROPERTY(int count READ count CONSTANT)
    /// The last slide is on screen: the main button reads "Get started" and finishes.
    Q_PROPERTY(bool lastSlide READ lastSlide NOTIFY indexChanged)

public:
    static constexpr int kSlideCount = 3;
    static inline const QString kSeenKey = QStringLiteral("onboarding_seen_v1");

    OnboardingViewModel(PreferenceStore& preferences, Navigator navigator, QObject* parent = nullptr);

    int index() const { return index_; }
    // A swipe; out-of-range indexes are ignored.
    void setIndex(int index);
    int count() const { return kSlideCount; }
    bool lastSlide() const { return index_ == kSlideCount - 1; }

    // The main button: the following slide, or finishing on the last one.
    Q_INVOKABLE void next();
    Q_INVOKABLE void skip();

signals:
    void indexChanged();

private:
    void finish();

    PreferenceStore& preferences_;
    Navigator navigator_;
    int index_ = 0;
};

} // namespace kestrow
