// The line protocol of kestrow-vpnhost: one JSON object per line in (calls, listen, cancel), one per
// line out (replies with the call's id, stream events), each written the moment it happens.
#pragma once

#include "channel/BinaryMessenger.h"
#include "channel/EventChannel.h"
#include "channel/MethodChannel.h"

#include <QObject>
#include <QTextStream>
#include <map>
#include <nlohmann/json.hpp>

namespace kestrow::runner {

class LineHarness : public QObject {
    Q_OBJECT
public:
    explicit LineHarness(channel::BinaryMessenger& appSide, QObject* parent = nullptr);

public slots:
    void handleLine(const QByteArray& line);
    // No more input: finish once every call has replied.
    void inputEnded();

signals:
    void finished();

private:
    void write(const nlohmann::ordered_json& line);
    void answered();
    channel::EventChannel* stream(const QString& name);
    void refuse(const nlohmann::ordered_json& id, const std::string& message);

    channel::BinaryMessenger& messenger_;
    std::map<QString, channel::MethodChannel*> methodChannels_;
    std::map<QString, channel::EventChannel*> eventChannels_;
    int pending_ = 0;
    bool inputEnded_ = false;
};

} // namespace kestrow::runner
