// A named channel of method calls with one reply each.
//
// The calling side uses invokeMethod() with a callback, or co_awaits call(). The serving side installs a
// handler, which runs on the thread this object lives in, one call after another in arrival order.
#pragma once

#include "BinaryMessenger.h"
#include "MethodCall.h"
#include "MethodResponse.h"
#include "MethodResult.h"

#include <QObject>
#include <coroutine>
#include <functional>

namespace kestrow::channel {

class MethodChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const MethodCall& call, const MethodResult& result)>;
    using ResponseCallback = std::function<void(const MethodResponse& response)>;

    MethodChannel(BinaryMessenger& messenger, QString name, QObject* parent = nullptr);
    ~MethodChannel() override;

    const QString& name() const { return name_; }

    // The callback runs on this object's thread, and not at all if this object is gone by then.
    void invokeMethod(const QString& method, const QVariant& arguments = {},
                      ResponseCallback onResponse = {});

    class CallAwaiter {
    public:
        CallAwaiter(MethodChannel* channel, QString method, QVariant arguments);
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting);
        MethodResponse await_resume() { return std::move(response_); }

    private:
        MethodChannel* channel_;
        QString method_;
        QVariant arguments_;
        MethodResponse response_;
    };

    // co_await channel.call("method", args) — resumes on this object's thread with the response.
    CallAwaiter call(const QString& method, const QVariant& arguments = {});

    void setMethodCallHandler(Handler handler);
    void clearMethodCallHandler();

private:
    BinaryMessenger& messenger_;
    QString name_;
    bool serving_ = false;
};

} // namespace kestrow::channel
