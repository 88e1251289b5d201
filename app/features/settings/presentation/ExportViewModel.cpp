/*
 * Fetches the personal-data export through the repository, keeps its text for display and copies
 * it on request. Opening the page and retrying share one path, retry() and then fetch(), with
 * loading_ as the gate that lets one request run at a time.
 */
#include "features/settings/presentation/ExportViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/api/SettingsRepository.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace kestrow {

ExportViewModel::ExportViewModel(std::shared_ptr<SettingsRepository> repository, Navigator navigator,
                                 QObject* parent)
    : PageViewModel(parent)
    , repository_(std::move(repository))
    , navigator_(std::move(navigator)) {
    retry();
}

ExportViewModel::~ExportViewModel() = default;

void ExportViewModel::retry() {
    if (isClosed() || loading_)
        return;
    // Raised before the launch, so a call made while fetch() is waiting is turned away.
    loading_ = true;
    failed_ = false;
    emit changed();
    launch(fetch());
}

QCoro::Task<> ExportViewModel::fetch() {
    // The page may be destroyed during the request: self reveals that, and the local pointer keeps
    // the repository alive meanwhile.
    QPointer<ExportViewModel> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const Either<Failure, QString> answer = co_await repository->exportPersonalData();
    if (!self)
        co_return;
    loading_ = false;
    // A failure leaves text_ as it was.
    answer.fold([&](const Failure&) { failed_ = true; }, [&](const QString& text) { text_ = text; });
    emit changed();
}

void ExportViewModel::copy() {
    if (isClosed() || text_.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text_);
    MessageBar::instance().showSuccess(Texts::instance().current()->exportCopiedToClipboard());
}

void ExportViewModel::back() {
    if (!isClosed())
        navigator_.back(QStringLiteral("/settings"));
}

} // namespace kestrow
