// One page on the router's stack: the location it was opened with and the view model its route made for
// it. The view model (with the controllers it holds) lives exactly as long as the entry, so a page's
// controllers are closed when the page leaves the stack.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class RouteEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the router")
    // The full location, query included ("/support?c=42").
    Q_PROPERTY(QString location READ location CONSTANT)
    // The matched route's path ("/support"); empty on the unknown-location page.
    Q_PROPERTY(QString path READ path CONSTANT)
    // The value handed to the navigation besides the location (e.g. an e-mail address), or nothing.
    Q_PROPERTY(QVariant extra READ extra CONSTANT)
    // The QML page that shows this entry.
    Q_PROPERTY(QUrl page READ page CONSTANT)
    // The page's view model; null for pages that need none.
    Q_PROPERTY(QObject* viewModel READ viewModel CONSTANT)
    // Why no route matched; empty otherwise.
    Q_PROPERTY(QString error READ error CONSTANT)

public:
    RouteEntry(QString location, QString path, QVariant extra, QUrl page, QObject* parent = nullptr);

    QString location() const { return location_; }
    QString path() const { return path_; }
    QVariant extra() const { return extra_; }
    QUrl page() const { return page_; }
    QObject* viewModel() const { return viewModel_; }
    QString error() const { return error_; }
    // The query parameters of the location ("c" of "/support?c=42").
    QMap<QString, QString> query() const;
    Q_INVOKABLE QString queryValue(const QString& name) const { return query().value(name); }

    // Takes ownership.
    void setViewModel(QObject* viewModel);
    void setError(QString error) { error_ = std::move(error); }

private:
    QString location_;
    QString path_;
    QVariant extra_;
    QUrl page_;
    QObject* viewModel_ = nullptr;
    QString error_;
};

} // namespace kestrow
