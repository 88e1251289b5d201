/*
 * Routes uncaught errors to two reporters supplied by the host. Critical and fatal Qt messages and
 * QML warnings go to the framework reporter; exceptions escaping a task started with launch() go
 * to the platform reporter. Install both hooks before launching work, since an error that finds no
 * reporter is only logged.
 */
#include "ErrorHooks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQmlError>

namespace kestrow {

namespace {

ErrorHooks::CrashReporter frameworkReporter;
ErrorHooks::CrashReporter platformReporter;
QtMessageHandler previousHandler = nullptr;
thread_local bool reporting = false;

// Messages come from any thread; the reporter belongs to the GUI thread.
void onGuiThread(std::function<void()> work) {
    // Always queued, even from the GUI thread, so the reporter runs outside the logging call.
    // Without an application object the work is dropped.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void frameworkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    // The flag is per thread and stops a message logged during the reporting below from entering
    // it again.
    if (reporting || !frameworkReporter)
        return;
    reporting = true;
    // Qt ends the process after a fatal message, so queued work would never run; the reporter is
    // called directly on the current thread.
    if (type == QtFatalMsg)
        frameworkReporter(message, ErrorHooks::kFrameworkSource, std::nullopt);
    else
        onGuiThread([message] { frameworkReporter(message, ErrorHooks::kFrameworkSource, std::nullopt); });
    reporting = false;
}

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Owns the task in its own frame, so the task stays alive after launch() has returned.
QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
        ErrorHooks::reportPlatformError(std::current_exception());
    }
}

} // namespace

void ErrorHooks::installFrameworkHook(QQmlEngine* engine, CrashReporter reporter) {
    frameworkReporter = std::move(reporter);
    // Install this once per process: a second call would get frameworkMessage back as the previous
    // handler, and it would then call itself without end.
    previousHandler = qInstallMessageHandler(frameworkMessage);
    if (!engine)
        return;
    // The engine prints these itself; the hook only passes them on.
    QObject::connect(engine, &QQmlEngine::warnings, engine, [](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors) {
            if (frameworkReporter)
                frameworkReporter(error.toString(), kFrameworkSource, std::nullopt);
        }
    });
}

void ErrorHooks::installPlatformHook(CrashReporter reporter) {
    platformReporter = std::move(reporter);
}

void ErrorHooks::reportPlatformError(std::exception_ptr error) {
    const QString text = describe(error);
    // Logged as a warning, which frameworkMessage prints but does not report, so the error is not
    // reported twice.
    qWarning().noquote() << "[App] uncaught error:" << text;
    if (platformReporter)
        platformReporter(text, kPlatformSource, std::nullopt);
}

void launch(QCoro::Task<> task) {
    guarded(std::move(task));
}

} // namespace kestrow
