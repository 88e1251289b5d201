// The desktop shell's rules: when a window is wide enough for the navigation sidebar, which locations
// show it, how wide the page beside it is, and which sidebar entry a location selects. Plain functions of
// the location and the window, so that tests check them without a window; QML reads them as the singleton
// ShellLayout.
//
// Locations may carry a query ("/support?c=42"); only their path counts.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class ShellLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The sidebar entries in order, each a map of key (also the catalogue key of its label), icon and path.
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    /// The sidebar's width in logical pixels.
    Q_PROPERTY(int sidebarWidth MEMBER kSidebarWidth CONSTANT)
    /// The line between sidebar and page.
    Q_PROPERTY(int dividerWidth MEMBER kDividerWidth CONSTANT)

public:
    static constexpr int kWideFrom = 900;
    static constexpr int kSidebarWidth = 236;
    static constexpr int kDividerWidth = 1;
    static constexpr int kPageMaxWidth = 860;
    static constexpr int kTvMargin = 28;

    using QObject::QObject;

    static QVariantList entries();

    // Wide on a television or from 900 logical pixels on.
    Q_INVOKABLE bool isWide(qreal windowWidth, bool tv) const;
    // "/home", "/locations", "/support", "/settings" and the locations below them.
    Q_INVOKABLE bool framesLocation(const QString& location) const;
    Q_INVOKABLE bool showsSidebar(const QString& location, qreal windowWidth, bool tv) const;
    // The margin around the whole row of sidebar and page: only on a television, only with the sidebar.
    Q_INVOKABLE qreal margin(const QString& location, qreal windowWidth, bool tv) const;
    // How wide the page is laid out: beside the sidebar at most 860 (the home screen takes all the room
    // left), otherwise the whole window.
    Q_INVOKABLE qreal pageWidth(const QString& location, qreal windowWidth, bool tv) const;
    // The window width a page should design for: beside the sidebar at most 860, except on the home
    // screen, which keeps the window's own.
    Q_INVOKABLE qreal pageWindowWidth(const QString& location, qreal windowWidth, bool tv) const;
    // Whether the settings shortcut opens settings here: on a signed-in user's pages, not on the public
    // ones of the way in, nor at its gates after signing in (the terms, the offer of a password), nor on
    // the settings screen itself.
    Q_INVOKABLE bool opensSettings(const QString& location) const;
    // An entry is selected on its own path and, except for "/home", below it.
    Q_INVOKABLE bool isSelected(const QString& entryPath, const QString& location) const;
    // Selecting an entry goes to its path unless the location already is that path.
    Q_INVOKABLE bool selectionGoes(const QString& entryPath, const QString& location) const;

    static QString pathOf(const QString& location);

private:
    static bool isHome(const QString& location);
};

} // namespace kestrow
