// Input made up for the automation interface, delivered through the window exactly as the platform
// delivers a person's input, so the same handlers, grabs and focus rules apply.
#pragma once

#include <QPointF>
#include <QString>

class QQuickWindow;

namespace kestrow {

// A left-button press and release at `scenePosition`.
void sendClick(QQuickWindow& window, QPointF scenePosition);

// A key press and release for each character of `text`, to whichever item has the active focus.
void sendText(QQuickWindow& window, const QString& text);

} // namespace kestrow
