/*
 * Holds one message at a time and hides it through a single-shot timer. Both show calls replace
 * the text, restart the timer and signal; hiding clears only the shown flag.
 */
#include "core/widgets/MessageBar.h"

#include <QJSEngine>

namespace kestrow {

MessageBar::MessageBar() {
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kShowFor);
    connect(&hideTimer_, &QTimer::timeout, this, &MessageBar::hide);
}

MessageBar& MessageBar::instance() {
    static MessageBar bar;
    return bar;
}

MessageBar* MessageBar::create(QQmlEngine*, QJSEngine*) {
    MessageBar* bar = &instance();
    // The instance is a function-local static, so the QML engine must never delete it.
    QJSEngine::setObjectOwnership(bar, QJSEngine::CppOwnership);
    return bar;
}

void MessageBar::showError(const QString& text) {
    show(text, true);
}

void MessageBar::showSuccess(const QString& text) {
    show(text, false);
}

void MessageBar::hide() {
    hideTimer_.stop();
    if (!shown_)
        return;
    shown_ = false;
    emit changed();
}

void MessageBar::show(const QString& text, bool error) {
    text_ = text;
    error_ = error;
    shown_ = true;
    // Restarts a running timer: with a message on screen, one raised at 3 s stays until 7 s.
    hideTimer_.start();
    emit changed();
}

} // namespace kestrow
