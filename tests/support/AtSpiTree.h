// The client's accessibility tree as a screen reader reads it: over AT-SPI on the accessibility bus, from
// the registry's applications down, role by AT-SPI's role name. Nodes the toolkit reports as not visible
// (a page under the top one, a closed popup) are left out with everything below them, as a reader skips
// them.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrow::testing {

struct AccessibleNode {
    QString role;
    QString name;
    QList<AccessibleNode> children;
};

class AtSpiTree {
public:
    // Connects to the accessibility bus at `address` (what org.a11y.Bus.GetAddress answers).
    explicit AtSpiTree(const QString& address);
    ~AtSpiTree();
    AtSpiTree(const AtSpiTree&) = delete;
    AtSpiTree& operator=(const AtSpiTree&) = delete;

    bool isConnected() const { return bus_.isConnected(); }
    // Every application registered on the bus, each with its visible nodes; nothing while the registry
    // does not answer.
    std::optional<QList<AccessibleNode>> applications() const;

private:
    std::optional<AccessibleNode> node(const QString& service, const QString& path,
                                       QSet<QString>& seen) const;

    QString connectionName_;
    QDBusConnection bus_;
};

// Controls a reader announces as nothing: an interactive role (button, switch, check box, radio button,
// field, combo box, slider, link, list item, menu item, tab) without a name, where a field may take its
// name from the group it sits in. One line each: its role and where it sits.
QStringList namelessControls(const AccessibleNode& root);
// Painted decoration a reader stops on for nothing: a nameless node without children in the role of a
// canvas, image, animation, filler or unknown item.
QStringList exposedDecorations(const AccessibleNode& root);
// The names of the nodes with this role, in tree order.
QStringList namesWithRole(const AccessibleNode& root, const QString& role);

} // namespace kestrow::testing
