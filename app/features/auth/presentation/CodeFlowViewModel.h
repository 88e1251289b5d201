// The part the code-based account screens (password reset, e-mail verification) share: the mailed-code
// calls, the busy flag during which their buttons spin and ignore taps, and the one way each call is run
// and its failure shown.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow {

class AccountCodes;

class CodeFlowViewModel : public PageViewModel {
    Q_OBJECT
    QML_ANONYMOUS
    /// A call is running: the buttons show a spinner or are disabled, and ignore taps.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // One of the mailed-code calls, made once run() has set busy.
    using Call = std::function<QCoro::Task<>(AccountCodes& codes)>;

    // Shown for any error that is not a Failure from the backend.
    static QString somethingWentWrong();

    bool busy() const { return busy_; }

signals:
    void busyChanged();

protected:
    CodeFlowViewModel(std::shared_ptr<AccountCodes> codes, Navigator navigator, QObject* parent);

    // Runs one call with busy set: true when it succeeded. Otherwise the red bar shows anyError when one is
    // given, else the Failure's message or, for other errors, somethingWentWrong(). False, and nothing
    // shown, when the page closed meanwhile.
    QCoro::Task<bool> run(const Call& call, std::optional<QString> anyError = std::nullopt);

    const Navigator& navigator() const { return navigator_; }

private:
    // The coroutine half of run(): the call is already under way. It keeps the calls' owner alive.
    QCoro::Task<bool> settle(QCoro::Task<> call, std::shared_ptr<AccountCodes> codes,
                             std::optional<QString> anyError);
    void setBusy(bool busy);

    std::shared_ptr<AccountCodes> codes_;
    Navigator navigator_;
    bool busy_ = false;
};

} // namespace kestrow
