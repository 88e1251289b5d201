// The status words of the VPN channel: each status has exactly one word on the wire, read back as itself,
// and nothing else reads as a status.
#include "channel/contract/VpnChannelContract.h"

#include <QTest>
#include <algorithm>

using namespace kestrow::channel::vpn;

namespace {

// The words as the host and App have always spelled them; "disconnected" is a status of its own, not idle.
const QList<QPair<QString, TunnelStatus>> kWireWords = {
    {"idle", TunnelStatus::Idle},
    {"preparing", TunnelStatus::Preparing},
    {"connecting", TunnelStatus::Connecting},
    {"connected", TunnelStatus::Connected},
    {"disconnecting", TunnelStatus::Disconnecting},
    {"disconnected", TunnelStatus::Disconnected},
    {"failed", TunnelStatus::Failed},
};

} // namespace

class VpnChannelContractTest : public QObject {
    Q_OBJECT
private slots:
    void wordsTravelBothWays_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("status");
        for (const auto& [word, status] : kWireWords)
            QTest::newRow(qPrintable(word)) << word << int(status);
    }
    void wordsTravelBothWays() {
        QFETCH(QString, word);
        QFETCH(int, status);
        QCOMPARE(statusWord(TunnelStatus(status)), word);
        const auto read = tunnelStatusFromWord(word);
        QVERIFY(read.has_value());
        QCOMPARE(int(*read), status);
    }

    // A status missing from the table above would have no pinned word.
    void everyStatusHasAPinnedWord() {
        QCOMPARE(qsizetype(kEveryTunnelStatus.size()), kWireWords.size());
        for (const TunnelStatus status : kEveryTunnelStatus) {
            const bool pinned = std::any_of(kWireWords.begin(), kWireWords.end(),
                                            [status](const auto& entry) { return entry.second == status; });
            QVERIFY2(pinned, qPrintable(statusWord(status)));
            QCOMPARE(tunnelStatusFromWord(statusWord(status)), std::optional(status));
        }
    }

    void otherTextIsNoStatus_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("empty") << QString();
        QTest::newRow("capital letter") << "Connected";
        QTest::newRow("trailing space") << "connected ";
        QTest::newRow("control directory word") << "up";
        QTest::newRow("method name") << "disconnect";
        QTest::newRow("failure detail") << "start_failed";
    }
    void otherTextIsNoStatus() {
        QFETCH(QString, word);
        QCOMPARE(tunnelStatusFromWord(word), std::optional<TunnelStatus>());
    }
};

QTEST_GUILESS_MAIN(VpnChannelContractTest)
#include "VpnChannelContractTest.moc"
