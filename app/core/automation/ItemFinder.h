// Finds the object a test names in a window's scene, in the order a person would look: open overlays
// (drawers, dialogs, message bars) first, then the page on top of the application's stack, then the rest
// of the scene. Within that order a shown object wins over a hidden one of the same name, so a closed
// drawer's field never shadows the page's.
#pragma once

#include <QList>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace kestrow {

class ItemFinder {
public:
    // The StackView whose current item is the page.
    static inline const QString kStackName = QStringLiteral("appStack");

    explicit ItemFinder(QQuickWindow& window);

    // Nothing when no object of the scene has that name.
    QObject* find(const QString& objectName) const;
    // Whether the stack is moving between pages; it takes no input meanwhile, as for a person.
    bool pagesChanging() const;

private:
    QList<QQuickItem*> overlays() const;
    QObject* stack() const;
    QQuickItem* currentPage() const;

    QQuickWindow& window_;
};

} // namespace kestrow
