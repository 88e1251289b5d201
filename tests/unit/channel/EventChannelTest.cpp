// Event streams from the host thread to a listener on the GUI thread.
#include "channel/EventChannel.h"

#include "ChannelValues.h"
#include "OnThread.h"
#include "channel/LocalMessengerLink.h"

#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace kestrow::channel;

namespace {

// Both ends of each test are built with this one name; a listener using another name would not
// reach the host's handler.
const QString kStream = QStringLiteral("com.example/test/events");

// Plays the host: it serves the stream on a thread of its own, counts the calls to its handlers
// and keeps the latest sink so that a test can send through it. The link is held by reference, so
// tests declare it before the host and it is destroyed after it.
class HostStream {
public:
    explicit HostStream(LocalMessengerLink& link)
        : channel_(serving(link)) {}

    // Hands out a copy made under the lock, so the caller can go on using its sink while a later
    // listen replaces the stored one.
    EventSink sink() {
        QMutexLocker lock(&mutex_);
        return sink_;
    }

    // Both counters are raised on the host's thread and polled from the test's thread, hence
    // atomics. A refused listen is not counted.
    QAtomicInt listens = 0;
    QAtomicInt cancels = 0;

private:
    // The handlers capture this and are installed while the channel is still on the constructing
    // thread, before OnThread takes it over.
    std::unique_ptr<EventChannel> serving(LocalMessengerLink& link) {
        auto channel = std::make_unique<EventChannel>(link.hostSide(), kStream);
        channel->setStreamHandler({
            [this](const QVariant& arguments, const EventSink& sink) -> std::optional<MethodError> {
                // A refusal returns before anything is counted or stored, so it leaves an earlier
                // sink untouched.
                if (arguments.toString() == "refuse")
                    return MethodError{"NOT_NOW", "refused", {}};
                listens.fetchAndAddRelaxed(1);
                QMutexLocker lock(&mutex_);
                sink_ = sink;
                // No error means that the listen is accepted.
                return std::nullopt;
            },
            [this](const QVariant&) -> std::optional<MethodError> {
                cancels.fetchAndAddRelaxed(1);
                return std::nullopt;
            },
        });
        return channel;
    }

    // Guards sink_, which the listen handler writes on the host's thread and sink() reads on the
    // test's thread.
    QMutex mutex_;
    EventSink sink_;
    // Must stay the last member. Its initializer runs serving(), whose handlers use the counters,
    // the mutex and the sink, so those have to exist first; on destruction the channel goes before
    // them.
    kestrow::testing::OnThread<EventChannel> channel_;
};

} // namespace

class EventChannelTest : public QObject {
    Q_OBJECT
private slots:
    void eventsArriveInOrderUntilCancelled() {
        LocalMessengerLink link;
        HostStream host(link);
        EventChannel listener(link.appSide(), kStream);
        QSignalSpy events(&listener, &EventChannel::eventReceived);
        QSignalSpy errors(&listener, &EventChannel::errorReceived);
        listener.listen();
        QTRY_COMPARE(host.listens.loadRelaxed(), 1);

        const EventSink sink = host.sink();
        for (qint64 i = 0; i < 50; ++i)
            sink.success(QVariantMap{{"uptimeSec", i}});
        // The error is sent after the 50 events and so doubles as an end marker: once it has
        // arrived, the events must be there as well, and their number can be checked without
        // waiting.
        sink.error("START_FAILED", "tunnel did not come up");
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(events.size(), 50);
        for (qint64 i = 0; i < 50; ++i)
            QCOMPARE(events[i][0].toMap().value("uptimeSec").toLongLong(), i);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("START_FAILED"));

        listener.cancel();
        QTRY_COMPARE(host.cancels.loadRelaxed(), 1);
        // Copies of a sink share the state of their stream, so this one, taken before the cancel,
        // turns inactive as well.
        QVERIFY(!sink.isActive());
    }

    // Here the host ends the stream. The listener must leave the listening state by itself,
    // without a call to cancel().
    void endOfStreamStopsListening() {
        LocalMessengerLink link;
        HostStream host(link);
        EventChannel listener(link.appSide(), kStream);
        QSignalSpy ended(&listener, &EventChannel::streamEnded);
        listener.listen();
        QTRY_COMPARE(host.listens.loadRelaxed(), 1);
        host.sink().endOfStream();
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(!listener.isListening());
    }

    void listeningAgainCancelsTheEarlierStream() {
        LocalMessengerLink link;
        HostStream host(link);
        EventChannel listener(link.appSide(), kStream);
        listener.listen();
        QTRY_COMPARE(host.listens.loadRelaxed(), 1);
        const EventSink first = host.sink();
        listener.listen();
        QTRY_COMPARE(host.listens.loadRelaxed(), 2);
        // No waiting here: the earlier stream must already be cancelled by the time the second
        // listen reaches the handler. A cancel that came later could hit the new stream.
        QCOMPARE(host.cancels.loadRelaxed(), 1);
        // The sink of the replaced stream is dead while the newly stored one works, so late events
        // of the first stream cannot mix with those of the second.
        QVERIFY(!first.isActive());
        QVERIFY(host.sink().isActive());
    }

    void refusedListenIsAnError() {
        LocalMessengerLink link;
        HostStream host(link);
        EventChannel listener(link.appSide(), kStream);
        QSignalSpy errors(&listener, &EventChannel::errorReceived);
        // The argument travels with the listen call and makes the host's handler return its error,
        // which surfaces as errorReceived with the code as first argument.
        listener.listen("refuse");
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("NOT_NOW"));
    }

    // With no host on the link, the listener must hear that nobody serves the stream. That has a
    // signal of its own and must not be reported as an error as well.
    void streamNobodyServesIsMissing() {
        LocalMessengerLink link;
        EventChannel listener(link.appSide(), kStream);
        QSignalSpy missing(&listener, &EventChannel::missingImplementation);
        QSignalSpy errors(&listener, &EventChannel::errorReceived);
        listener.listen();
        QTRY_COMPARE(missing.size(), 1);
        QCOMPARE(errors.size(), 0);
    }
};

QTEST_GUILESS_MAIN(EventChannelTest)
#include "EventChannelTest.moc"
