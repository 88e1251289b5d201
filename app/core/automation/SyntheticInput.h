// Input made up for the automation interface, delivered through the window exactly as the platform
// delivers a person's input, so the same handlers, grabs and focus rules apply.
#pragma once

#include <QKeySequence>
#include <QPointF>
#include <QString>

class QQuickWindow;

namespace kestrow {

// A left-button press and release at `scenePosition`.
void sendClick(QQuickWindow& window, QPointF scenePosition);

// A key press and release for each character of `text`, to whichever item has the active focus.
void sendText(QQuickWindow& window, const QString& text);

// A press and release for each key combination of `keys`, through the window system's own entry, so that
// shortcuts see them before the focused item, as they see a person's keys.
void sendKeys(QQuickWindow& window, const QKeySequence& keys);

} // namespace kestrow
