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
    // What other features add to the page: a list of {source: component URL, viewModel: object}.
    Q_PROPERTY(QVariantList additions READ additions CONSTANT)

public:
    RouteEntry(QString location, QString path, QVariant extra, QUrl page, QObject* parent = nullptr);

    QString location() const { return location_; }
    QString path() const { return path_; }
    QVariant extra() const { return extra_; }
    QUrl page() const { return page_; }
    QObject* viewModel() const { return viewModel_; }
    QString error() const { return error_; }
    QVariantList additions() const;
    QList<QObject*> additionViewModels() const { return additionViewModels_; }
    // What the page closed with when it was popped; nothing otherwise.
    QVariant result() const { return result_; }
    // The query parameters of the location ("c" of "/support?c=42").
    QMap<QString, QString> query() const;
    Q_INVOKABLE QString queryValue(const QString& name) const { return query().value(name); }

    // Takes ownership.
    void setViewModel(QObject* viewModel);
    void setError(QString error) { error_ = std::move(error); }
    // Takes ownership of the view model.
    void addAddition(const QUrl& component, QObject* viewModel);
    void setResult(QVariant result) { result_ = std::move(result); }

signals:
    // The page left the stack, popped with result or replaced (then with nothing).
    void left(const QVariant& result);

private:
    QString location_;
    QString path_;
    QVariant extra_;
    QUrl page_;
    QObject* viewModel_ = nullptr;
    QString error_;
    QList<QUrl> additionComponents_;
    QList<QObject*> additionViewModels_;
    QVariant result_;
};

} // namespace kestrow
