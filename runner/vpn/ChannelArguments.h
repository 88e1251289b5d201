// Reading the argument map of a channel call the way the host must: by exact name and exact type, a key
// that is missing or of another type counting as absent (a number 1 is not a Boolean).
#pragma once

#include <QStringList>
#include <QVariant>
#include <optional>

namespace kestrow::runner {

class ChannelArguments {
public:
    explicit ChannelArguments(const QVariant& arguments)
        : map_(arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap()) {}

    std::optional<QString> text(const QString& key) const {
        const QVariant value = map_.value(key);
        return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
    }

    std::optional<bool> flag(const QString& key) const {
        const QVariant value = map_.value(key);
        return value.typeId() == QMetaType::Bool ? std::optional(value.toBool()) : std::nullopt;
    }

    // A list whose every element is text; anything else counts as absent.
    std::optional<QStringList> texts(const QString& key) const {
        const QVariant value = map_.value(key);
        if (value.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        QStringList list;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            list << item.toString();
        }
        return list;
    }

private:
    QVariantMap map_;
};

} // namespace kestrow::runner
