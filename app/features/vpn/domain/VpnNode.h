// One VPN server node as the rest of App sees it: what lists show, what a connection asks for and where a
// latency probe goes. A value: it never changes once built.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrow {

class VpnNode {
public:
    // Everything a node holds, with the backend's defaults, so a node is built with designated
    // initialisers naming only what differs.
    struct Fields {
        QString id;
        QString name;
        // Two letters, upper case.
        QString country;
        QString countryName;
        std::optional<QString> city;
        // "vless_reality" or "nembra".
        QString protocol = QStringLiteral("vless_reality");
        double finalScore = 80;
        qint64 currentConnections = 0;
        qint64 maxConnections = 500;
        bool isFeatured = false;
        std::optional<QStringList> tags;
        // Where latency probes go; none for nodes read back from local storage.
        std::optional<QString> hostname;
        qint64 port = 443;
        bool isDedicated = false;
        std::optional<QString> ipAddress;
    };

    explicit VpnNode(Fields fields)
        : fields_(std::move(fields)) {}

    const Fields& fields() const { return fields_; }

    const QString& id() const { return fields_.id; }
    const QString& name() const { return fields_.name; }
    const QString& country() const { return fields_.country; }
    const QString& countryName() const { return fields_.countryName; }
    const std::optional<QString>& city() const { return fields_.city; }
    const QString& protocol() const { return fields_.protocol; }
    double finalScore() const { return fields_.finalScore; }
    qint64 currentConnections() const { return fields_.currentConnections; }
    qint64 maxConnections() const { return fields_.maxConnections; }
    bool isFeatured() const { return fields_.isFeatured; }
    const std::optional<QStringList>& tags() const { return fields_.tags; }
    const std::optional<QString>& hostname() const { return fields_.hostname; }
    qint64 port() const { return fields_.port; }
    bool isDedicated() const { return fields_.isDedicated; }
    const std::optional<QString>& ipAddress() const { return fields_.ipAddress; }

    // "Germany" or "Germany, Frankfurt".
    QString displayLocation() const;
    // Connections as a share of capacity, 0 … 100; 0 for a node without capacity.
    double loadPercent() const;

    // Identity as lists and states compare it: the same node offered with the same protocol and score.
    // Load, names and probe address may differ between two equal nodes.
    bool operator==(const VpnNode& other) const;

private:
    Fields fields_;
};

} // namespace kestrow
