// The short message bar at the bottom of the window: failures in red, confirmations in green. Screens
// call it from C++; the root view shows it above every page, so a message outlives the page that raised
// it (a failed sign-in followed by a navigation still shows its reason). One instance serves the process.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

class QJSEngine;
class QQmlEngine;

namespace kestrow {

class MessageBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    /// The last message shown; kept after the bar hides so that it can still be read.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    /// Whether the last message reports a failure (red) rather than a success (green).
    Q_PROPERTY(bool error READ isError NOTIFY changed)
    /// Whether the bar is on screen.
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kShowFor{4000};

    static MessageBar& instance();
    // How QML gets the instance; the instance stays owned by C++.
    static MessageBar* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    QString text() const { return text_; }
    bool isError() const { return error_; }
    bool isShown() const { return shown_; }

    // A new message replaces the one on screen and is shown for the full time.
    Q_INVOKABLE void showError(const QString& text);
    Q_INVOKABLE void showSuccess(const QString& text);
    Q_INVOKABLE void hide();

signals:
    void changed();

private:
    MessageBar();
    void show(const QString& text, bool error);

    QString text_;
    bool error_ = false;
    bool shown_ = false;
    QTimer hideTimer_;
};

} // namespace kestrow
