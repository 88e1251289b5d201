/*
 * Holds what a page was opened with and owns its view models by making itself their QObject
 * parent, so deleting the entry deletes them too.
 */
#include "core/router/RouteEntry.h"

#include <QUrlQuery>

namespace kestrow {

RouteEntry::RouteEntry(QString location, QString path, QVariant extra, QUrl page, QObject* parent)
    : QObject(parent)
    , location_(std::move(location))
    , path_(std::move(path))
    , extra_(std::move(extra))
    , page_(std::move(page)) {}

QMap<QString, QString> RouteEntry::query() const {
    QMap<QString, QString> values;
    const qsizetype mark = location_.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return values;
    // A repeated name keeps its last value: "?c=1&c=2" gives "2" for "c".
    for (const auto& [name, value] : QUrlQuery(location_.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
        values.insert(name, value);
    return values;
}

void RouteEntry::setViewModel(QObject* viewModel) {
    // Whatever view model was set before is deleted, and null just clears it.
    delete viewModel_;
    viewModel_ = viewModel;
    if (viewModel_)
        viewModel_->setParent(this);
}

QVariantList RouteEntry::additions() const {
    QVariantList list;
    for (qsizetype i = 0; i < additionComponents_.size(); ++i)
        list.append(QVariantMap{{QStringLiteral("source"), additionComponents_[i]},
                                {QStringLiteral("viewModel"), QVariant::fromValue(additionViewModels_[i])}});
    return list;
}

void RouteEntry::addAddition(const QUrl& component, QObject* viewModel) {
    viewModel->setParent(this);
    // Both lists grow together, because additions pairs them by index.
    additionComponents_.append(component);
    additionViewModels_.append(viewModel);
}

} // namespace kestrow
