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
    for (const auto& [name, value] : QUrlQuery(location_.mid(mark + 1)).queryItems(QUrl::FullyDecoded))
        values.insert(name, value);
    return values;
}

void RouteEntry::setViewModel(QObject* viewModel) {
    delete viewModel_;
    viewModel_ = viewModel;
    if (viewModel_)
        viewModel_->setParent(this);
}

} // namespace kestrow
