/*
 * Turns one line of request text into one JSON answer by parsing it, picking a handler by its
 * "cmd" field and running that handler against the window. Handlers look up their target by object
 * name, check that it can be used, and only then send input or read state. A check that fails
 * throws a Refusal from however deep it is, and the entry method turns that into an error answer,
 * so the helpers can return plain values. Between requests only the window pointer and the
 * location callback are kept.
 */
#include "AutomationCommands.h"

#include "ItemFinder.h"
#include "ItemVisibility.h"
#include "QmlValueJson.h"
#include "SyntheticInput.h"

#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <stdexcept>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// A refused request: its message becomes the answer's "error".
class Refusal : public std::runtime_error {
public:
    explicit Refusal(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The nested braces matter: a list of pairs that each start with a string becomes a JSON object.
// Handlers add their own fields to it afterwards.
json success() {
    return {{"ok", true}};
}

json failure(const std::string& message) {
    return {{"ok", false}, {"error", message}};
}

// A missing field and one of another JSON type, such as a number, are refused with the same
// message. An empty text is accepted.
QString textField(const json& request, const char* field) {
    const auto found = request.find(field);
    if (found == request.end() || !found->is_string())
        throw Refusal(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(field)));
    return QString::fromStdString(found->get<std::string>());
}

QObject* namedObject(QQuickWindow& window, const json& request) {
    const QString name = textField(request, "objectName");
    QObject* object = ItemFinder(window).find(name);
    if (!object)
        throw Refusal(QStringLiteral("no object named \"%1\"").arg(name));
    return object;
}

// A missing field counts as false, but a present one must be a real boolean: 1 or "true" is
// refused rather than converted.
bool flag(const json& request, const char* field) {
    const auto found = request.find(field);
    if (found == request.end())
        return false;
    if (!found->is_boolean())
        throw Refusal(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(field)));
    return found->get<bool>();
}

// An item a person could act on: shown and enabled.
// With scroll, a target scrolled out of its list or page is first scrolled into view, as a person would.
QQuickItem* usableItem(QQuickWindow& window, const json& request, bool scroll = false) {
    QObject* object = namedObject(window, request);
    auto* item = qobject_cast<QQuickItem*>(object);
    const QString name = object->objectName();
    if (!item)
        throw Refusal(QStringLiteral("\"%1\" is not an item").arg(name));
    // Scrolling has to come before the isShown check, because an item clipped away by its list
    // counts as not shown. An item that is itself hidden is not scrolled to, so the request is
    // refused without moving the page.
    if (scroll && item->isVisible())
        scrollIntoView(*item);
    if (!isShown(item))
        throw Refusal(QStringLiteral("\"%1\" is not visible").arg(name));
    if (!item->isEnabled())
        throw Refusal(QStringLiteral("\"%1\" is not enabled").arg(name));
    return item;
}

// Typing goes to the named item, focused first; without a name, to whatever holds the keyboard focus now,
// as a person types into the field they have tabbed to.
void focusForTyping(QQuickWindow& window, const json& request) {
    if (!request.contains("objectName")) {
        const QQuickItem* focused = window.activeFocusItem();
        // This flag is how an item declares that it takes text input; a focused button without it
        // is refused here.
        if (!focused || !focused->flags().testFlag(QQuickItem::ItemAcceptsInputMethod))
            throw Refusal(QStringLiteral("nothing focused takes text"));
        return;
    }
    // No scrolling is asked for here, so a field scrolled fully out of its list is refused as not
    // visible.
    QQuickItem* item = usableItem(window, request);
    item->forceActiveFocus(Qt::OtherFocusReason);
    // forceActiveFocus reports no result, so the outcome is checked; otherwise the keys could land
    // in another item.
    if (!item->hasActiveFocus())
        throw Refusal(QStringLiteral("\"%1\" does not take the keyboard focus").arg(item->objectName()));
}

} // namespace

// The window is watched, not owned: the QPointer becomes null when the window is destroyed.
AutomationCommands::AutomationCommands(QQuickWindow& window, LocationSource location)
    : window_(&window)
    , location_(std::move(location)) {}

json AutomationCommands::answer(const QByteArray& line) {
    // With the last argument false the parser returns a discarded value on bad input instead of
    // throwing, which matters because this call stands outside the try block.
    const json request = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
    if (request.is_discarded())
        return failure("malformed request: not JSON");
    if (!request.is_object())
        return failure("malformed request: not a JSON object");
    try {
        return dispatch(request);
    } catch (const Refusal& refusal) {
        // Refusal must be caught before its base std::exception, or its message would gain the
        // "the command failed" prefix.
        return failure(refusal.what());
    } catch (const std::exception& error) {
        return failure(std::string("the command failed: ") + error.what());
    }
}

json AutomationCommands::dispatch(const json& request) {
    const auto command = request.find("cmd");
    if (command == request.end() || !command->is_string())
        return failure("malformed request: \"cmd\" must be a text");
    // The handlers dereference window_ without a check of their own and rely on this one. It comes
    // before the name is compared, so even "location", which does not use the window, fails once
    // the window is gone.
    if (!window_)
        return failure("the window is gone");
    const std::string name = command->get<std::string>();
    if (name == "location")
        return location();
    if (name == "property")
        return property(request);
    if (name == "click")
        return click(request);
    if (name == "type")
        return type(request);
    if (name == "key")
        return key(request);
    if (name == "focus")
        return focus();
    if (name == "screenshot")
        return screenshot(request);
    if (name == "visible")
        return visible(request);
    if (name == "collectGarbage")
        return collectGarbage();
    return failure("unknown command \"" + name + "\"");
}

json AutomationCommands::location() {
    json answer = success();
    // Calling an empty std::function would throw, so a missing callback is answered as an empty
    // text.
    answer["location"] = (location_ ? location_() : QString()).toStdString();
    return answer;
}

json AutomationCommands::property(const json& request) {
    QObject* object = namedObject(*window_, request);
    const QString name = textField(request, "name");
    // With the object's context, grouped ("font.pixelSize") and attached properties resolve as in QML.
    const QQmlProperty property(object, name, qmlContext(object));
    // A signal handler name such as "onClicked" can be valid without being a property, hence both
    // checks.
    if (!property.isValid() || !property.isProperty())
        throw Refusal(QStringLiteral("\"%1\" has no property \"%2\"").arg(object->objectName(), name));
    json answer = success();
    answer["value"] = qmlValueToJson(property.read());
    return answer;
}

json AutomationCommands::click(const json& request) {
    QQuickItem* item = usableItem(*window_, request, true);
    // The click would be swallowed by the transition while a success was reported.
    if (ItemFinder(*window_).pagesChanging())
        throw Refusal(QStringLiteral("the pages are changing; click again once they have settled"));
    // The centre is worked out in the item's own coordinates, then mapped to the scene: an item
    // 100 by 40 is clicked at its local point (50, 20).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Being shown needs only some part of the item in view. If just the top 10 of a height of 40
    // is visible, the item passes usableItem, but its centre at 20 is covered and a click there
    // would miss it.
    if (!visibleArea(*item).contains(centre))
        throw Refusal(QStringLiteral("the centre of \"%1\" is outside the window or scrolled out of view")
                          .arg(item->objectName()));
    sendClick(*window_, centre);
    return success();
}

json AutomationCommands::type(const json& request) {
    // Both fields are read before the focus moves, so a malformed request leaves the scene as it
    // was.
    const QString text = textField(request, "text");
    const bool replace = flag(request, "replace");
    focusForTyping(*window_, request);
    if (replace) {
        // As a person would: select everything, then let the typing (or, for nothing, a backspace) replace
        // it.
        sendKeys(*window_, QKeySequence(QKeySequence::SelectAll));
        if (text.isEmpty())
            sendKeys(*window_, QKeySequence(Qt::Key_Backspace));
    }
    sendText(*window_, text);
    return success();
}

json AutomationCommands::key(const json& request) {
    const QString sequence = textField(request, "sequence");
    // One text may hold several combinations separated by commas: "Ctrl+K, Ctrl+C" gives two, sent
    // in that order. No item is looked up or focused first.
    const QKeySequence keys = QKeySequence::fromString(sequence, QKeySequence::PortableText);
    if (keys.isEmpty() || keys[0].key() == Qt::Key_unknown)
        throw Refusal(QStringLiteral("\"%1\" is not a key sequence").arg(sequence));
    sendKeys(*window_, keys);
    return success();
}

json AutomationCommands::focus() {
    // The control a person sees focused is the nearest named item: a field's or a button's inner parts
    // have no names of their own.
    QQuickItem* item = window_->activeFocusItem();
    // Climbs from the focused item through its visual parents to the first with a name. If nothing
    // is focused, or no ancestor is named, item ends as null and the answer holds a JSON null,
    // still with "ok" true.
    while (item && item->objectName().isEmpty())
        item = item->parentItem();
    json answer = success();
    answer["objectName"] = item ? json(item->objectName().toStdString()) : json();
    return answer;
}

json AutomationCommands::screenshot(const json& request) {
    const QString path = textField(request, "path");
    // A relative path would be resolved against the client's working directory, which the sender
    // may not share.
    if (!QDir::isAbsolutePath(path))
        throw Refusal(QStringLiteral("the screenshot path must be absolute"));
    const QImage image = window_->grabWindow();
    if (image.isNull())
        throw Refusal(QStringLiteral("the window could not be grabbed"));
    // The format is given explicitly, so the file is a PNG whatever suffix the path has.
    if (!image.save(path, "PNG"))
        throw Refusal(QStringLiteral("cannot write %1").arg(path));
    json answer = success();
    // These are the image's pixels, not the window's logical size: at a device pixel ratio of 2, a
    // window 400 wide gives 800.
    answer["width"] = image.width();
    answer["height"] = image.height();
    return answer;
}

json AutomationCommands::visible(const json& request) {
    json answer = success();
    // A hidden object is a successful answer with false; only a name that matches nothing is
    // refused.
    answer["value"] = isShown(namedObject(*window_, request));
    return answer;
}

json AutomationCommands::collectGarbage() {
    // Qt creates the content item itself, so the engine is sought on its children. The first child
    // that has one decides, and the loop ends there.
    for (QQuickItem* item : window_->contentItem()->childItems()) {
        if (QQmlEngine* engine = qmlEngine(item)) {
            engine->collectGarbage();
            return success();
        }
    }
    return failure("no QML engine draws the window");
}

} // namespace kestrow
