/*
 * Reads the visible accessibility nodes of the registered applications into plain value trees over
 * D-Bus, then checks those trees without touching the bus again. Reading starts at the registry's
 * root, whose children are the applications, and recurses through blocking calls, dropping a node
 * and its subtree when it is hidden, already seen or no longer answering. The checks share one
 * depth-first walk that hands each visitor the node, its parent and the labels above it. A tree is
 * a snapshot, so a change in the client shows up only after reading again.
 */
#include "AtSpiTree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSet>
#include <QUuid>
#include <functional>

namespace kestrow::testing {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's "visible" state, a bit of the first of its state set's two words.
constexpr quint32 kVisibleBit = 1u << 30;

// Roles are compared as exact strings with what GetRoleName answers. The field roles below must
// also be listed here, because namelessControls tests this set first.
const QSet<QString> kInteractiveRoles{
    "push button",   "toggle button",   "check box",       "radio button", "entry", "text",
    "password text", "combo box",       "slider",          "spin button",  "link",  "list item",
    "menu item",     "check menu item", "radio menu item", "page tab"};
const QSet<QString> kFieldRoles{"entry", "text", "password text"};
const QSet<QString> kGroupRoles{"panel", "grouping", "form"};
const QSet<QString> kDecorationRoles{"canvas", "image", "animation", "filler", "unknown", "drawing area"};

struct Reference {
    QString service;
    QString path;
};

// Unpacks a GetChildren answer, an array of (service name, object path) structures. The begin and
// end calls must stay paired and the fields read in this order, since the argument is a
// forward-only stream.
QList<Reference> references(const QVariant& reply) {
    QList<Reference> found;
    const QDBusArgument argument = reply.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Reference reference;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> reference.service >> path;
        argument.endStructure();
        reference.path = path.path();
        found << reference;
    }
    argument.endArray();
    return found;
}

quint32 firstStateWord(const QVariant& reply) {
    const QDBusArgument argument = reply.value<QDBusArgument>();
    QList<quint32> words;
    argument >> words;
    // An empty list gives 0, so a node without state words counts as not visible.
    return words.value(0);
}

QString label(const AccessibleNode& node) {
    return node.name.isEmpty() ? node.role : QStringLiteral("%1 '%2'").arg(node.role, node.name);
}

// Calls `visit` with each node, the node above it (none for the root) and the labels of the nodes above.
using Visit = std::function<void(const AccessibleNode&, const AccessibleNode*, const QStringList&)>;
// Visits a node before its children, so `above` does not yet hold the node's own label. The label
// is removed after the children, which gives siblings the same path: an entry in a panel 'Login'
// of a frame sees "frame", "panel 'Login'".
void walk(const AccessibleNode& node, const AccessibleNode* parent, QStringList& above, const Visit& visit) {
    visit(node, parent, above);
    above << label(node);
    for (const AccessibleNode& child : node.children)
        walk(child, &node, above, visit);
    above.removeLast();
}

QStringList offenders(const AccessibleNode& root,
                      const std::function<bool(const AccessibleNode&, const AccessibleNode*)>& offends) {
    QStringList found;
    QStringList above;
    walk(root, nullptr, above,
         [&](const AccessibleNode& node, const AccessibleNode* parent, const QStringList& path) {
             if (offends(node, parent))
                 found << QStringLiteral("%1 at %2").arg(node.role, path.join(" > "));
         });
    return found;
}

// A name made only of whitespace counts as no name.
bool named(const AccessibleNode& node) {
    return !node.name.trimmed().isEmpty();
}

} // namespace

// connectToBus returns the existing connection when a name is already in use, so the random name
// keeps each tree's connection its own and lets the destructor close just that one.
AtSpiTree::AtSpiTree(const QString& address)
    : connectionName_("atspi-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , bus_(QDBusConnection::connectToBus(address, connectionName_)) {}

AtSpiTree::~AtSpiTree() {
    QDBusConnection::disconnectFromBus(connectionName_);
}

std::optional<QList<AccessibleNode>> AtSpiTree::applications() const {
    const QDBusMessage reply =
        bus_.call(QDBusMessage::createMethodCall(kRegistry, kRootPath, kAccessible, "GetChildren"));
    // No value means the registry failed to answer; an empty list means it answered but no
    // application could be read as visible.
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    QList<AccessibleNode> found;
    for (const Reference& application : references(reply.arguments().value(0))) {
        // Object paths are unique only within a service, and applications can share the same root
        // path, so each one starts with a fresh set.
        QSet<QString> seen;
        if (std::optional<AccessibleNode> tree = node(application.service, application.path, seen))
            found << *tree;
    }
    return found;
}

std::optional<AccessibleNode> AtSpiTree::node(const QString& service, const QString& path,
                                              QSet<QString>& seen) const {
    // A node reached twice would make the walk endless; the toolkit's tree has none, but a tree in the
    // middle of a change might.
    if (seen.contains(path))
        return std::nullopt;
    // Marked before the recursion below, so that a cycle back to this node ends there.
    seen.insert(path);
    const auto call = [&](const QString& interface, const QString& method,
                          const QVariantList& arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = bus_.call(message);
        // An error reply becomes an invalid variant, which the state check below relies on to
        // notice a vanished node.
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
    };
    // Properties.Get wraps its value in a D-Bus variant, hence the double unwrapping. A failed
    // call ends as an empty string, so the node then counts as nameless.
    const auto property = [&](const QString& name) {
        return call("org.freedesktop.DBus.Properties", "Get", {kAccessible, name})
            .value<QDBusVariant>()
            .variant()
            .toString();
    };

    // Asked first, so a hidden subtree costs a single call.
    const QVariant state = call(kAccessible, "GetState");
    // Gone while being read (a page leaving), or hidden: a reader sees neither.
    if (!state.isValid() || !(firstStateWord(state) & kVisibleBit))
        return std::nullopt;
    AccessibleNode node;
    node.role = call(kAccessible, "GetRoleName").toString();
    node.name = property("Name");
    for (const Reference& child : references(call(kAccessible, "GetChildren"))) {
        if (std::optional<AccessibleNode> below = this->node(child.service, child.path, seen))
            node.children << *below;
    }
    return node;
}

// Only the direct parent can lend its name: a nameless entry right under a panel 'Password'
// passes, but with a filler between them it is reported.
QStringList namelessControls(const AccessibleNode& root) {
    return offenders(root, [](const AccessibleNode& node, const AccessibleNode* parent) {
        if (!kInteractiveRoles.contains(node.role) || named(node))
            return false;
        // A field a reader meets inside a named group is announced by the group's name, as a field that
        // hides its text must be.
        const bool fieldInNamedGroup =
            kFieldRoles.contains(node.role) && parent && kGroupRoles.contains(parent->role) && named(*parent);
        return !fieldInNamedGroup;
    });
}

QStringList exposedDecorations(const AccessibleNode& root) {
    return offenders(root, [](const AccessibleNode& node, const AccessibleNode*) {
        // Children hold only visible nodes, so a canvas whose children are all hidden counts as
        // childless.
        return kDecorationRoles.contains(node.role) && !named(node) && node.children.isEmpty();
    });
}

QStringList namesWithRole(const AccessibleNode& root, const QString& role) {
    QStringList names;
    QStringList above;
    walk(root, nullptr, above, [&](const AccessibleNode& node, const AccessibleNode*, const QStringList&) {
        // Empty and repeated names are kept, so the list has one entry per matching node.
        if (node.role == role)
            names << node.name;
    });
    return names;
}

} // namespace kestrow::testing
