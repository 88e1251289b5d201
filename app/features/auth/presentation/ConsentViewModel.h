// The consent gate: the terms box, the optional diagnostics box, and Continue, which stores the consent,
// reports it in the background and goes on to the home screen.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace kestrow {

class ConsentService;

class ConsentViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The terms-of-use and privacy-policy box; only the box itself toggles it.
    Q_PROPERTY(bool acceptTerms READ acceptTerms WRITE setAcceptTerms NOTIFY changed)
    /// The optional crash-report and diagnostics box.
    Q_PROPERTY(bool shareDiagnostics READ shareDiagnostics WRITE setShareDiagnostics NOTIFY changed)
    /// Continue was pressed and the consent is being stored.
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    /// Continue is enabled: the terms are accepted and nothing is being saved.
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)

public:
    ConsentViewModel(std::shared_ptr<ConsentService> consent, Navigator navigator,
                     std::function<void()> checkActiveConnection, QObject* parent = nullptr);

    bool acceptTerms() const { return acceptTerms_; }
    void setAcceptTerms(bool value);
    bool shareDiagnostics() const { return shareDiagnostics_; }
    void setShareDiagnostics(bool value);
    bool saving() const { return saving_; }
    bool canContinue() const { return acceptTerms_ && !saving_; }

    Q_INVOKABLE void submit();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();

signals:
    void changed();

private:
    std::shared_ptr<ConsentService> consent_;
    Navigator navigator_;
    std::function<void()> checkActiveConnection_;
    bool acceptTerms_ = false;
    bool shareDiagnostics_ = false;
    bool saving_ = false;
};

} // namespace kestrow
