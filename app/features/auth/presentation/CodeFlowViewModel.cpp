#include "features/auth/presentation/CodeFlowViewModel.h"

#include "core/error/Failure.h"
#include "core/i18n/Texts.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/domain/AccountCodes.h"

#include <QPointer>

namespace kestrow {

CodeFlowViewModel::CodeFlowViewModel(std::shared_ptr<AccountCodes> codes, Navigator navigator,
                                     QObject* parent)
    : PageViewModel(parent)
    , codes_(std::move(codes))
    , navigator_(std::move(navigator)) {}

QString CodeFlowViewModel::somethingWentWrong() {
    return Texts::instance().current()->somethingWentWrong();
}

QCoro::Task<bool> CodeFlowViewModel::run(const Call& call, std::optional<QString> anyError) {
    // Busy is set before the call starts. run is no coroutine, so its reference to call is not
    // used after it returns.
    setBusy(true);
    return settle(call(*codes_), codes_, std::move(anyError));
}

QCoro::Task<bool> CodeFlowViewModel::settle(QCoro::Task<> call, std::shared_ptr<AccountCodes> codes,
                                            std::optional<QString> anyError) {
    QPointer<CodeFlowViewModel> self(this);
    std::optional<QString> error;
    try {
        co_await call;
    } catch (const Failure& failure) {
        error = anyError.value_or(failure.message());
    } catch (...) {
        error = anyError.value_or(somethingWentWrong());
    }
    codes.reset();
    // The page may have been deleted during the await, so self is tested before isClosed or any
    // other member is touched.
    if (!self || isClosed())
        co_return false;
    setBusy(false);
    if (error)
        MessageBar::instance().showError(*error);
    co_return !error;
}

void CodeFlowViewModel::setBusy(bool busy) {
    if (busy_ == busy)
        return;
    busy_ = busy;
    emit busyChanged();
}

} // namespace kestrow
