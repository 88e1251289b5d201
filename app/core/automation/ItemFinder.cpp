#include "ItemFinder.h"

#include "ItemVisibility.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

namespace kestrow {

namespace {

// Walks a subtree once: visual children, and the non-visual objects declared in it (popups, timers). A
// closed popup's content is not in the visual tree, so it is reached through the popup.
class Walk {
public:
    explicit Walk(QString name)
        : name_(std::move(name)) {}

    void visit(QObject* object) {
        if (!object || seen_.contains(object))
            return;
        seen_.insert(object);
        if (object->objectName() == name_)
            matches_ << object;
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            for (QQuickItem* child : item->childItems())
                visit(child);
        }
        for (QObject* child : object->children()) {
            if (!qobject_cast<QQuickItem*>(child))
                visit(child);
        }
        if (object->inherits("QQuickPopup"))
            visit(object->property("contentItem").value<QQuickItem*>());
    }

    QObject* best() const {
        for (QObject* match : matches_) {
            if (isShown(match))
                return match;
        }
        return matches_.isEmpty() ? nullptr : matches_.first();
    }

private:
    QString name_;
    QSet<QObject*> seen_;
    QList<QObject*> matches_;
};

} // namespace

ItemFinder::ItemFinder(QQuickWindow& window)
    : window_(window) {}

QObject* ItemFinder::find(const QString& objectName) const {
    Walk walk(objectName);
    for (QQuickItem* overlay : overlays())
        walk.visit(overlay);
    walk.visit(currentPage());
    walk.visit(window_.contentItem());
    return walk.best();
}

QList<QQuickItem*> ItemFinder::overlays() const {
    // Qt Quick Controls puts every open popup into one overlay item on top of the window's content.
    for (QQuickItem* child : window_.contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay"))
            return child->childItems();
    }
    return {};
}

QObject* ItemFinder::stack() const {
    Walk walk(kStackName);
    walk.visit(window_.contentItem());
    QObject* found = walk.best();
    return found && found->inherits("QQuickStackView") ? found : nullptr;
}

bool ItemFinder::pagesChanging() const {
    const QObject* pages = stack();
    return pages && pages->property("busy").toBool();
}

QQuickItem* ItemFinder::currentPage() const {
    const QObject* pages = stack();
    return pages ? pages->property("currentItem").value<QQuickItem*>() : nullptr;
}

} // namespace kestrow
