/*
 * Builds mouse and key events and delivers them to a window by two routes. Clicks and typed text
 * are sent to the window directly and handled before the call returns, while key sequences enter
 * through QtGui's window-system entry, where shortcuts are matched. Both routes pair each press
 * with its release, so no key or button stays down.
 */
#include "SyntheticInput.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickWindow>

// QtGui's entry for key events as the window system reports them; exported for QtTest, declared there.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key,
                                    Qt::KeyboardModifiers modifiers, const QString& text = QString(),
                                    bool autorepeat = false, ushort count = 1);

namespace kestrow {

namespace {

ulong now() {
    // Qt Quick reads event times for double clicks and press-and-hold; they must move forward.
    return ulong(QDeadlineTimer::current().deadline());
}

void sendMouse(QQuickWindow& window, QEvent::Type type, QPointF position, Qt::MouseButtons buttons) {
    // The left button is the one that changed, while `buttons` is what is held after the change:
    // left for the press, none for the release.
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
    // Characters without case compare equal and get no Shift. "a" and "A" share key 0x41, but only
    // "A" carries Shift; "!" is sent without it. The event's text holds the actual character, so
    // one beyond Latin-1 can be typed even with an unknown key.
    const bool upper = text != text.toLower();
    // Qt's key codes for Latin-1 characters are their upper-case code points.
    const int key = codePoint < 0x100 ? int(text.toUpper().front().unicode()) : int(Qt::Key_unknown);
    return {key, text, upper ? Qt::ShiftModifier : Qt::NoModifier};
}

// The text a key produces by itself: printable Latin-1 without Control, Alt or Meta; none otherwise.
QString textOf(QKeyCombination combination) {
    const int key = int(combination.key());
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // Escape and the arrow keys have codes far above 0xff and so give no text. Key codes of
    // letters are upper-case, so A gives "a", Shift+A gives "A" and Ctrl+A gives nothing.
    if (key < 0x20 || key > 0xff ||
        (modifiers & ~Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier)))
        return {};
    const QString text = QChar(key);
    return modifiers & Qt::ShiftModifier ? text : text.toLower();
}

} // namespace

void sendClick(QQuickWindow& window, QPointF scenePosition) {
    sendMouse(window, QEvent::MouseButtonPress, scenePosition, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, scenePosition, Qt::NoButton);
}

void sendText(QQuickWindow& window, const QString& text) {
    // UTF-32 keeps a character outside the basic plane, such as an emoji, in one keystroke instead
    // of splitting its surrogate pair.
    for (const char32_t codePoint : text.toUcs4()) {
        const Keystroke stroke = keystrokeFor(codePoint);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, stroke.key, stroke.modifiers, stroke.text);
            event.setTimestamp(now());
            QCoreApplication::sendEvent(&window, &event);
        }
    }
}

void sendKeys(QQuickWindow& window, const QKeySequence& keys) {
    // "Ctrl+K, Ctrl+C" holds two combinations; the first is released before the second is pressed.
    for (int i = 0; i < keys.count(); ++i) {
        const QKeyCombination combination = keys[i];
        const QString text = textOf(combination);
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            qt_handleKeyEvent(&window, type, int(combination.key()), combination.keyboardModifiers(), text);
    }
}

} // namespace kestrow
