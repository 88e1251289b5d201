// The commands of the automation interface: each request line, a JSON object, gets exactly one answer,
// {"ok": true, …} or {"ok": false, "error": "…"}. Nothing a client sends can make it throw.
//
// location; property (objectName, name); click (objectName); type (objectName, text, optionally replace:
// true to replace the field's whole text rather than add to it; without objectName into the item that
// holds the keyboard focus, refused when that takes no text); key (sequence, in Qt's portable names such
// as "Escape" or "Alt+Left", delivered to the window as real key presses); focus (the objectName of the
// named control that holds the keyboard focus, or null); screenshot (an absolute path); visible
// (objectName); collectGarbage (runs the script engine's collection now, so that a measurement of memory
// sees what is kept rather than where the collector's cycle stands).
#pragma once

#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

namespace kestrow {

class AutomationCommands {
public:
    // The router's current location; "" where there is no router.
    using LocationSource = std::function<QString()>;

    AutomationCommands(QQuickWindow& window, LocationSource location);

    nlohmann::ordered_json answer(const QByteArray& line);

private:
    using json = nlohmann::ordered_json;

    json dispatch(const json& request);
    json location();
    json property(const json& request);
    json click(const json& request);
    json type(const json& request);
    json key(const json& request);
    json focus();
    json screenshot(const json& request);
    json visible(const json& request);
    json collectGarbage();

    QPointer<QQuickWindow> window_;
    LocationSource location_;
};

} // namespace kestrow
