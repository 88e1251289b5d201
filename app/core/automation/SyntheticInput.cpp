#include "SyntheticInput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>

namespace kestrow {

namespace {

ulong now() {
    // Qt Quick reads event times for double clicks and press-and-hold; they must move forward.
    return ulong(QDeadlineTimer::current().deadline());
}

void sendMouse(QQuickWindow& window, QEvent::Type type, QPointF position, Qt::MouseButtons buttons) {
    QMouseEvent event(type, position, position, window.mapToGlobal(position), Qt::LeftButton, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    event.setTimestamp(now());
    QCoreApplication::sendEvent(&window, &event);
}

struct Keystroke {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

Keystroke keystrokeFor(char32_t codePoint) {
    if (codePoint == U'\n' || codePoint == U'\r')
        return {Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier};
    if (codePoint == U'\t')
        return {Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier};
    const QString text = QString::fromUcs4(&codePoint, 1);
    const bool upper = text != text.toLower();
    // Qt's key codes for Latin-1 characters are their upper-case code points.
    const int key = codePoint < 0x100 ? int(text.toUpper().front().unicode()) : int(Qt::Key_unknown);
    return {key, text, upper ? Qt::ShiftModifier : Qt::NoModifier};
}

} // namespace

void sendClick(QQuickWindow& window, QPointF scenePosition) {
    sendMouse(window, QEvent::MouseButtonPress, scenePosition, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, scenePosition, Qt::NoButton);
}

void sendText(QQuickWindow& window, const QString& text) {
    for (const char32_t codePoint : text.toUcs4()) {
        const Keystroke stroke = keystrokeFor(codePoint);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, stroke.key, stroke.modifiers, stroke.text);
            event.setTimestamp(now());
            QCoreApplication::sendEvent(&window, &event);
        }
    }
}

} // namespace kestrow
