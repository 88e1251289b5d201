// What a connect reads from the preferences beyond what the controller's own test proves: applications
// kept out of the tunnel only while split tunnelling is on, and a new pin replacing an old one whole.
#include "features/vpn/application/ConnectionPreferences.h"

#include "core/storage/PreferenceStore.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;

// Each test writes preferences to a JSON file in a temporary directory and reads them back through
// ConnectionPreferences. The optional types are registered so that they can be table columns,
// where an empty optional stands for a key that is not stored. init builds a new directory and
// store before each row, so nothing saved by one row reaches the next. The pin test also opens the
// file a second time to see what was really written.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class ConnectionPreferencesTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        store_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
    }

    void splitTunnelAppsOnlyWhileSwitchedOn_data() {
        QTest::addColumn<std::optional<bool>>("switchedOn");
        QTest::addColumn<std::optional<QStringList>>("apps");
        QTest::addColumn<QStringList>("expected");
        const QStringList apps{"firefox", "steam"};
        QTest::newRow("on") << std::optional(true) << std::optional(apps) << apps;
        // The list's key stays unset here, and the reader has to turn that into an empty list.
        QTest::newRow("on, none listed")
            << std::optional(true) << std::optional<QStringList>() << QStringList();
        // The same two applications are stored as in the first row, so the empty result comes from
        // the switch alone.
        QTest::newRow("off") << std::optional(false) << std::optional(apps) << QStringList();
        // A switch that was never stored counts as off.
        QTest::newRow("never set") << std::optional<bool>() << std::optional(apps) << QStringList();
    }
    void splitTunnelAppsOnlyWhileSwitchedOn() {
        QFETCH(std::optional<bool>, switchedOn);
        QFETCH(std::optional<QStringList>, apps);
        QFETCH(QStringList, expected);
        // The key is written only when the row has a value; storing false instead would make
        // "never set" the same case as "off".
        if (switchedOn)
            QVERIFY(store_->setBool(ConnectionPreferences::kSplitTunnelingKey, *switchedOn));
        if (apps)
            QVERIFY(store_->setStringList(ConnectionPreferences::kSplitTunnelAppsKey, *apps));
        QCOMPARE(ConnectionPreferences(*store_).splitTunnelApps(), expected);
    }

    // An earlier pin of node-7 with "nembra" is stored first.
    void newPinReplacesTheOldWhole_data() {
        QTest::addColumn<std::optional<QString>>("node");
        QTest::addColumn<std::optional<QString>>("protocol");
        QTest::addColumn<std::optional<QString>>("storedNode");
        QTest::addColumn<std::optional<QString>>("storedProtocol");
        const std::optional<QString> none;
        QTest::newRow("node and protocol")
            << std::optional<QString>("node-2") << std::optional<QString>("vless_reality")
            << std::optional<QString>("node-2") << std::optional<QString>("vless_reality");
        // The stored "nembra" has to disappear: kept, it would pair the old protocol with node-2.
        QTest::newRow("node without protocol")
            << std::optional<QString>("node-2") << none << std::optional<QString>("node-2") << none;
        // A protocol is kept only together with a node. Given alone it is not stored, and the old
        // pin is removed as well.
        QTest::newRow("protocol without node")
            << none << std::optional<QString>("vless_reality") << none << none;
        QTest::newRow("nothing") << none << none << none << none;
    }
    void newPinReplacesTheOldWhole() {
        QFETCH(std::optional<QString>, node);
        QFETCH(std::optional<QString>, protocol);
        QFETCH(std::optional<QString>, storedNode);
        QFETCH(std::optional<QString>, storedProtocol);
        ConnectionPreferences preferences(*store_);
        // This first pin fills both keys, so a key that savePin forgets to clear shows up below as
        // node-7 or "nembra".
        preferences.savePin({.nodeId = "node-7", .protocol = "nembra"});

        preferences.savePin({.nodeId = node, .protocol = protocol});
        // A second store on the same path sees what reached the file, not what store_ holds in
        // memory, so savePin must have written it before returning.
        const PreferenceStore reopened(store_->filePath());
        QCOMPARE(reopened.getString(ConnectionPreferences::kPinnedNodeIdKey), storedNode);
        QCOMPARE(reopened.getString(ConnectionPreferences::kPinnedProtocolKey), storedProtocol);
        const ConnectionPreferences::Pin read = ConnectionPreferences(*store_).pin();
        QCOMPARE(read.nodeId, storedNode);
        QCOMPARE(read.protocol, storedProtocol);
    }

private:
    // Declared before store_, so it is destroyed after it and the directory outlives the store
    // that works in it.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> store_;
};

QTEST_GUILESS_MAIN(ConnectionPreferencesTest)
#include "ConnectionPreferencesTest.moc"
