// The personal-data export: asks the backend for everything it holds about the user when the page opens
// and on retry, shows it as text, and copies it to the clipboard.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class SettingsRepository;

class ExportViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The request is running: a progress indicator.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The last request failed: the failure text and "Retry".
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// The export as shown and copied; empty until one arrived.
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // Asks for the export at once.
    ExportViewModel(std::shared_ptr<SettingsRepository> repository, Navigator navigator,
                    QObject* parent = nullptr);
    ~ExportViewModel() override;

    bool loading() const { return loading_; }
    bool failed() const { return failed_; }
    QString text() const { return text_; }

    // Asks again; ignored while a request runs.
    Q_INVOKABLE void retry();
    // Puts the whole export on the clipboard and says so.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    QCoro::Task<> fetch();

    std::shared_ptr<SettingsRepository> repository_;
    Navigator navigator_;
    bool loading_ = false;
    bool failed_ = false;
    QString text_;
};

} // namespace kestrow
