// The two process-wide error hooks installed at start-up.
//
// The framework hook sees every error Qt reports (QML errors, critical and fatal messages): it prints it
// as Qt would, then hands it to the crash reporter with the source "qt". The platform hook sees errors
// that escaped a coroutine nobody awaits: it hands them on with the source "platform" and the process
// keeps running.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QQmlEngine;

namespace kestrow {

class ErrorHooks {
public:
    using CrashReporter =
        std::function<void(const QString& error, const QString& source, const std::optional<QString>& stack)>;

    static inline const QString kFrameworkSource = QStringLiteral("qt");
    static inline const QString kPlatformSource = QStringLiteral("platform");

    static void installFrameworkHook(QQmlEngine* engine, CrashReporter reporter);
    static void installPlatformHook(CrashReporter reporter);

    static void reportPlatformError(std::exception_ptr error);
};

// Starts a coroutine that nobody awaits. Whatever escapes it goes to the platform error hook.
void launch(QCoro::Task<> task);

} // namespace kestrow
