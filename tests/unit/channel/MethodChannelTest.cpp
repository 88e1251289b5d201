// Method calls from the GUI thread to a handler on the host thread and back.
#include "channel/MethodChannel.h"

#include "Await.h"
#include "ChannelValues.h"
#include "OnThread.h"
#include "channel/ChannelErrors.h"
#include "channel/LocalMessengerLink.h"

#include <QDate>
#include <QTest>
#include <QThread>
#include <memory>
#include <qcorotask.h>

using kestrow::testing::await;
using namespace kestrow::channel;

namespace {

const QString kChannel = QStringLiteral("com.example/test");

// A serving channel living on a thread of its own, like the VPN host; handler installed before it moves.
class HostSide {
public:
    // The link is only referenced, so it must outlive this object; the tests declare it first for
    // that reason. The handler runs on the host's thread, and whatever it captures must live as
    // long.
    HostSide(LocalMessengerLink& link, MethodChannel::Handler handler)
        : channel_(serving(link, std::move(handler))) {}
    QThread* thread() { return channel_.thread(); }

private:
    // Static because it runs in the initializer list, before any member exists, and needs nothing
    // from the object.
    static std::unique_ptr<MethodChannel> serving(LocalMessengerLink& link, MethodChannel::Handler handler) {
        auto channel = std::make_unique<MethodChannel>(link.hostSide(), kChannel);
        channel->setMethodCallHandler(std::move(handler));
        return channel;
    }
    kestrow::testing::OnThread<MethodChannel> channel_;
};

} // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT
private slots:
    void callsKeepTheirOrderAcrossThreads() {
        LocalMessengerLink link;
        // The two lists are filled on the host's thread without a lock. That works because the
        // test reads them only after all 200 replies have come back, when the handler has nothing
        // left to do.
        QList<qint64> handled;
        QList<QThread*> handlerThreads;
        HostSide host(link, [&](const MethodCall& call, const MethodResult& result) {
            handled.append(call.arguments.toLongLong());
            handlerThreads.append(QThread::currentThread());
            result.success(call.arguments);
        });

        MethodChannel caller(link.appSide(), kChannel);
        QList<qint64> replies;
        bool repliesOnCallerThread = true;
        constexpr int kCalls = 200;
        for (qint64 i = 0; i < kCalls; ++i) {
            // The call returns without waiting for the reply, so all 200 calls are under way
            // before the event loop runs. The index is a qint64 because integers come back from
            // the codec in that type.
            caller.invokeMethod("echo", i, [&](const MethodResponse& response) {
                repliesOnCallerThread &= QThread::currentThread() == caller.thread();
                // std::get throws if the reply is anything but a success, so a failed call cannot
                // pass as a number.
                replies.append(std::get<MethodSuccess>(response).value.toLongLong());
            });
        }
        // QTRY_COMPARE keeps the event loop of this thread running while it waits, and the replies
        // need that loop to be delivered.
        QTRY_COMPARE(replies.size(), kCalls);

        QList<qint64> expected;
        for (qint64 i = 0; i < kCalls; ++i)
            expected.append(i);
        QCOMPARE(replies, expected);
        // Calls and replies are compared separately: the order must hold on the way to the handler
        // and also on the way back.
        QCOMPARE(handled, expected);
        QVERIFY(std::all_of(handlerThreads.cbegin(), handlerThreads.cend(),
                            [&](QThread* t) { return t == host.thread(); }));
        QVERIFY(repliesOnCallerThread);
    }

    // With nobody serving the channel, the caller still gets an answer, not implemented, instead
    // of waiting forever.
    void channelWithoutHandlerIsNotImplemented() {
        LocalMessengerLink link;
        MethodChannel caller(link.appSide(), kChannel);
        std::optional<MethodResponse> response;
        caller.invokeMethod("connect", {}, [&](const MethodResponse& r) { response = r; });
        QTRY_VERIFY(response.has_value());
        QVERIFY(std::holds_alternative<MethodNotImplemented>(*response));
    }

    void handlerOutcomesReachTheCaller() {
        LocalMessengerLink link;
        // The method name picks the way the handler ends, so one host covers each kind of outcome.
        HostSide host(link, [&](const MethodCall& call, const MethodResult& result) {
            if (call.method == "ok") {
                result.success(QVariantMap{{"up", true}});
            } else if (call.method == "fail") {
                // The error is the first answer and wins; the success after it must be ignored, so
                // the caller sees DNS_FAILED and its callback is not given a second result.
                result.error("DNS_FAILED", "no address", QVariantList{qint64(1)});
                result.success("ignored: only the first answer counts");
            } else if (call.method == "unanswered") {
                // Dropped without an answer.
            } else if (call.method == "badReply") {
                // A QDate cannot be encoded. The handler believes it has succeeded, but the caller
                // must receive an encoding error instead of nothing.
                result.success(QDate(2026, 1, 1));
            } else {
                result.notImplemented();
            }
        });

        MethodChannel caller(link.appSide(), kChannel);
        QMap<QString, MethodResponse> responses;
        // The method pointer is captured by value because the loop variable is gone when the reply
        // arrives. The five names are distinct map keys, so a size of 5 below means that each call
        // has been answered.
        for (const char* method : {"ok", "fail", "unanswered", "badReply", "other"})
            caller.invokeMethod(method, {},
                                [&, method](const MethodResponse& r) { responses.insert(method, r); });
        QTRY_COMPARE(responses.size(), 5);

        QVERIFY(kestrow::testing::sameValue(std::get<MethodSuccess>(responses["ok"]).value,
                                            QVariantMap{{"up", true}}));
        const auto& failure = std::get<MethodError>(responses["fail"]);
        QCOMPARE(failure.code, QStringLiteral("DNS_FAILED"));
        QCOMPARE(failure.message, QStringLiteral("no address"));
        QVERIFY(kestrow::testing::sameValue(failure.details, QVariantList{qint64(1)}));
        // A handler that drops its result without answering counts as not implemented, so the
        // caller is not left hanging.
        QVERIFY(std::holds_alternative<MethodNotImplemented>(responses["unanswered"]));
        QCOMPARE(std::get<MethodError>(responses["badReply"]).code, kEncodingFailed);
        QVERIFY(std::holds_alternative<MethodNotImplemented>(responses["other"]));
    }

    // Arguments are encoded on the caller's side before anything is sent, so the failure is
    // reported there and the host never learns of the call.
    void argumentsThatCannotCrossNeverLeave() {
        LocalMessengerLink link;
        bool handlerCalled = false;
        HostSide host(link, [&](const MethodCall&, const MethodResult& result) {
            handlerCalled = true;
            result.success();
        });
        MethodChannel caller(link.appSide(), kChannel);
        std::optional<MethodResponse> response;
        caller.invokeMethod("connect", QDate(2026, 1, 1), [&](const MethodResponse& r) { response = r; });
        // Even a failure known at once is not reported from inside invokeMethod. Callers can rely
        // on the callback running later, from the event loop, and may finish their own setup
        // first.
        QVERIFY(!response.has_value());
        QTRY_VERIFY(response.has_value());
        QCOMPARE(std::get<MethodError>(*response).code, kEncodingFailed);
        QVERIFY(!handlerCalled);
    }

    void awaitedCallResumesWithTheReply() {
        LocalMessengerLink link;
        HostSide host(link, [](const MethodCall& call, const MethodResult& result) {
            result.success(call.method + "!");
        });
        MethodChannel caller(link.appSide(), kChannel);
        // The coroutine's captures live in this lambda object, not in the coroutine frame. It
        // therefore has to be a named local that outlives the awaited task; calling a temporary
        // lambda would leave the captures dangling after the first suspension.
        auto task = [&]() -> QCoro::Task<QString> {
            const MethodResponse first = co_await caller.call("getDeviceId");
            // This call is sent only after the first reply has resumed the coroutine, so the two
            // run one after the other.
            const MethodResponse second = co_await caller.call("isConnected");
            co_return std::get<MethodSuccess>(first).value.toString() + " " +
                std::get<MethodSuccess>(second).value.toString();
        };
        QCOMPARE(await(task()), QStringLiteral("getDeviceId! isConnected!"));
    }

    void replyToAVanishedCallerIsDropped() {
        LocalMessengerLink link;
        HostSide host(link, [](const MethodCall&, const MethodResult& result) { result.success(); });
        auto caller = std::make_unique<MethodChannel>(link.appSide(), kChannel);
        bool called = false;
        caller->invokeMethod("connect", {}, [&](const MethodResponse&) { called = true; });
        // The caller is destroyed before this thread's event loop has run again, so its reply
        // cannot have been delivered yet and has to be dropped when it comes.
        caller.reset();

        // A second caller's reply proves the first one's had every chance to arrive.
        MethodChannel witness(link.appSide(), kChannel);
        bool witnessed = false;
        witness.invokeMethod("connect", {}, [&](const MethodResponse&) { witnessed = true; });
        // Both calls go through the same link to the same handler, which answers them in order.
        // Waiting for the second reply therefore replaces a fixed delay.
        QTRY_VERIFY(witnessed);
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "MethodChannelTest.moc"
