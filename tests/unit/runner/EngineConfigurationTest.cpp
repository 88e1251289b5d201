// The engine texts produced from the application's configuration: which kind it is, where the server is,
// and the exact files (members in order) the tunnel engines are started with.
#include "vpn/EngineConfiguration.h"

#include "platform/ServerResolver.h"

#include <QTest>
#include <map>

using namespace kestrow::runner;

namespace {

// The length is carried over, so NUL bytes and invalid UTF-8 in the tables reach the tested
// functions unchanged.
std::string str(const QByteArray& bytes) {
    return bytes.toStdString();
}
QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// Stands in for DNS: answers only for the names it knows and remembers what it was asked.
class FakeResolver final : public ServerResolver {
public:
    // The name is recorded before the lookup, so a question without an answer counts as asked too.
    // The method is const, which is why the list is mutable.
    std::optional<std::string> resolveIpv4(const std::string& host) const override {
        asked.push_back(host);
        auto it = answers.find(host);
        return it == answers.end() ? std::nullopt : std::optional(it->second);
    }
    std::map<std::string, std::string> answers{{"vpn.example", "203.0.113.7"}};
    mutable std::vector<std::string> asked;
};

// The same address is the resolver's answer and part of the expected tunnel block; changing it
// means changing all three places.
constexpr auto kIp = "203.0.113.7";
// Results are compared as bytes, so the order of members here is part of the expectation. The /32
// entry names the server's single address as excluded from the tunnel's routes.
const QByteArray kTun =
    R"({"type":"tun","tag":"tun-in","address":["172.19.34.1/30"],"mtu":1500,"auto_route":true,)"
    R"("strict_route":false,"stack":"gvisor","inet4_route_exclude_address":["203.0.113.7/32"]})";
const QByteArray kSniff = R"({"action":"sniff"})";

// Nested far deeper than any configuration; writing it back out would overflow the stack.
QByteArray deeplyNested() {
    // The outbound in front is a proxy whose server would be replaced, so it is the depth of x
    // alone that leaves the text unchanged.
    return R"({"outbounds":[{"type":"vless","server":"vpn.example"}],"x":)" + QByteArray(100000, '[') +
           QByteArray(100000, ']') + "}";
}

} // namespace

class EngineConfigurationTest : public QObject {
    Q_OBJECT
private slots:
    // The mark counts just as the exact text nembra in a top-level object. The last row lacks its
    // closing brace: a plain text search would find the mark, but parsing fails.
    void isNembra_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("expected");
        QTest::newRow("marked") << QByteArray(R"({"server":"a:1","_kind":"nembra"})") << true;
        QTest::newRow("other case") << QByteArray(R"({"_kind":"Nembra"})") << false;
        QTest::newRow("not text") << QByteArray(R"({"_kind":true})") << false;
        QTest::newRow("no kind") << QByteArray(R"({"outbounds":[]})") << false;
        QTest::newRow("inside a list") << QByteArray(R"([{"_kind":"nembra"}])") << false;
        QTest::newRow("not JSON") << QByteArray(R"({"_kind":"nembra")") << false;
    }
    void isNembra() {
        QFETCH(QByteArray, config);
        QFETCH(bool, expected);
        // The qualified name is needed because the slot has the same name and would hide the
        // function inside this class. The other slots here do likewise.
        QCOMPARE(kestrow::runner::isNembra(str(config)), expected);
    }

    // One server text gives two ports: a number for probes, 443 if the text is no number, and a
    // text for the profile, copied as written. They differ whenever the text is odd.
    void splitNembraServer_data() {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<qint64>("pingPort");
        QTest::addColumn<QByteArray>("profilePort");
        QTest::newRow("host and port")
            << QByteArray("vpn.example:8443") << QByteArray("vpn.example") << 8443LL << QByteArray("8443");
        QTest::newRow("host alone") << QByteArray("vpn.example") << QByteArray("vpn.example") << 443LL
                                    << QByteArray("443");
        // Splitting at the last colon gives host a:b and port 9; at the first it would give host a
        // and the port text b:9.
        QTest::newRow("last colon splits")
            << QByteArray("a:b:9") << QByteArray("a:b") << 9LL << QByteArray("9");
        QTest::newRow("port not a number: copied for the profile only")
            << QByteArray("vpn.example:84x") << QByteArray("vpn.example") << 443LL << QByteArray("84x");
        // A colon with nothing after it still sets the profile port, to an empty text; the 443
        // default applies to the profile just when there is no colon.
        QTest::newRow("empty port") << QByteArray("vpn.example:") << QByteArray("vpn.example") << 443LL
                                    << QByteArray("");
        // One leading sign belongs to the number, so +8443 reads as 8443 and -1 as -1, while a
        // lone sign or two signs fall back to 443. The profile text keeps its signs in each case.
        QTest::newRow("leading plus")
            << QByteArray("h:+8443") << QByteArray("h") << 8443LL << QByteArray("+8443");
        QTest::newRow("sign alone") << QByteArray("h:-") << QByteArray("h") << 443LL << QByteArray("-");
        QTest::newRow("negative") << QByteArray("h:-1") << QByteArray("h") << -1LL << QByteArray("-1");
        QTest::newRow("two signs") << QByteArray("h:+-1") << QByteArray("h") << 443LL << QByteArray("+-1");
        // This is one more than the largest signed 64-bit number, 9223372036854775807. It counts
        // as not a number and gives 443 rather than a wrapped or clamped value.
        QTest::newRow("beyond 64 bits") << QByteArray("h:9223372036854775808") << QByteArray("h") << 443LL
                                        << QByteArray("9223372036854775808");
        // With no colon the whole text is also tried as the probe port, so 8443 is read there,
        // whereas the profile gets its default. A plain host name fails that attempt and ends at
        // 443.
        QTest::newRow("digits alone: a host for DNS, a port for probes")
            << QByteArray("8443") << QByteArray("8443") << 8443LL << QByteArray("443");
    }
    void splitNembraServer() {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, host);
        QFETCH(qint64, pingPort);
        QFETCH(QByteArray, profilePort);
        const auto split = kestrow::runner::splitNembraServer(str(server));
        QCOMPARE(bytes(split.host), host);
        QCOMPARE(split.pingPort, pingPort);
        QCOMPARE(bytes(split.profilePort), profilePort);
    }

    // An empty asked column means the resolver must not be called. The port is an output that can
    // change even when no address is found, so it is checked in each row.
    void resolveServerIp_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("nembra");
        QTest::addColumn<std::optional<QByteArray>>("asked");
        QTest::addColumn<qint64>("port"); // 7 = left as it was
        QTest::addColumn<std::optional<QByteArray>>("ip");
        const std::optional<QByteArray> none;
        const std::optional<QByteArray> vpn("vpn.example");
        const std::optional<QByteArray> ip(kIp);
        QTest::newRow("first proxy after a direct outbound")
            << QByteArray(R"({"outbounds":[{"type":"direct","server":"other.example"},)"
                          R"({"type":"vless","server":"vpn.example","server_port":8443}]})")
            << false << vpn << 8443LL << ip;
        // The choice falls on the first proxy by type, and its port is stored before its server is
        // looked at. So 9000 stays although the result is empty, and the trojan entry is not
        // tried.
        QTest::newRow("first proxy without server: no fallback to the next, port already changed")
            << QByteArray(R"({"outbounds":[{"type":"vmess","server_port":9000},)"
                          R"({"type":"trojan","server":"vpn.example"}]})")
            << false << none << 9000LL << none;
        // A port written as text is not converted: "8443" counts as no port and gives 443, and the
        // address is still resolved.
        QTest::newRow("text port: probes use 443")
            << QByteArray(
                   R"({"outbounds":[{"type":"hysteria2","server":"vpn.example","server_port":"8443"}]})")
            << false << vpn << 443LL << ip;
        QTest::newRow("server not text")
            << QByteArray(R"({"outbounds":[{"type":"shadowsocks","server":7,"server_port":1}]})") << false
            << none << 1LL << none;
        QTest::newRow("empty server") << QByteArray(R"({"outbounds":[{"type":"hysteria","server":""}]})")
                                      << false << none << 443LL << none;
        QTest::newRow("no proxy outbound")
            << QByteArray(R"({"outbounds":[{"type":"direct","server":"vpn.example","server_port":1}]})")
            << false << none << 7LL << none;
        // One element that is no object spoils the whole list, so even the valid proxy before it
        // is not used and the port keeps its 7.
        QTest::newRow("outbounds holding a non-object")
            << QByteArray(R"({"outbounds":[{"type":"vless","server":"vpn.example"},"x"]})") << false << none
            << 7LL << none;
        QTest::newRow("no outbounds") << QByteArray(R"({"inbounds":[]})") << false << none << 7LL << none;
        // Parsing fails before the port is touched, which leaves 7 even for the nembra kind. A
        // nembra object without a server gets further and has its port set to 443.
        QTest::newRow("not JSON") << QByteArray("vpn.example:443") << true << none << 7LL << none;
        // The host is asked for once, but the fake resolver has no answer. The port is set all the
        // same, as it does not depend on the lookup.
        QTest::newRow("IPv6-only host")
            << QByteArray(R"({"outbounds":[{"type":"vless","server":"v6only.example","server_port":443}]})")
            << false << std::optional<QByteArray>("v6only.example") << 443LL << none;
        QTest::newRow("nembra with port")
            << QByteArray(R"({"_kind":"nembra","server":"vpn.example:8443"})") << true << vpn << 8443LL << ip;
        QTest::newRow("nembra without port")
            << QByteArray(R"({"_kind":"nembra","server":"vpn.example"})") << true << vpn << 443LL << ip;
        QTest::newRow("nembra without server: port reset")
            << QByteArray(R"({"_kind":"nembra"})") << true << none << 443LL << none;
    }
    void resolveServerIp() {
        QFETCH(QByteArray, config);
        QFETCH(bool, nembra);
        QFETCH(std::optional<QByteArray>, asked);
        QFETCH(qint64, port);
        QFETCH(std::optional<QByteArray>, ip);
        FakeResolver resolver;
        // The start value 7 appears in no configuration of the table, so a 7 afterwards proves the
        // port was left alone.
        std::int64_t serverPortForPing = 7;
        const auto resolved =
            kestrow::runner::resolveServerIp(str(config), nembra, resolver, serverPortForPing);
        QCOMPARE(resolved ? std::optional(bytes(*resolved)) : std::nullopt, ip);
        QCOMPARE(serverPortForPing, port);
        // The count rules out both a needless lookup and a repeated one; the name itself is
        // compared just when a lookup was expected.
        QCOMPARE(resolver.asked.size(), asked ? 1U : 0U);
        if (asked)
            QCOMPARE(bytes(resolver.asked.front()), *asked);
    }

    // Literals need no name server, so these rows do not depend on the network.
    void systemResolver_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<std::optional<QByteArray>>("expected");
        QTest::newRow("IPv4 literal") << QByteArray("127.0.0.1") << std::optional<QByteArray>("127.0.0.1");
        QTest::newRow("IPv6 literal") << QByteArray("::1") << std::optional<QByteArray>();
        QTest::newRow("empty") << QByteArray() << std::optional<QByteArray>();
        QTest::newRow("NUL inside") << QByteArray("127.0.0.1\0.vpn.example", 23)
                                    << std::optional<QByteArray>();
    }
    void systemResolver() {
        QFETCH(QByteArray, host);
        QFETCH(std::optional<QByteArray>, expected);
        const auto address = SystemServerResolver().resolveIpv4(str(host));
        QCOMPARE(address ? std::optional(bytes(*address)) : std::nullopt, expected);
    }

    // When nothing can be replaced, the input comes back byte for byte. The unchanged rows for
    // missing outbounds, a non-object and an unwritable address contain blanks, which writing the
    // JSON out again would remove.
    void replaceServerIp_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("serverIp");
        QTest::addColumn<QByteArray>("expected");
        // Each proxy gets the address, not just the first, and server keeps its place among the
        // members, as the entry tagged b shows. The direct outbound keeps its own server.
        QTest::newRow("every proxy, in place, written compactly")
            << QByteArray(R"({"log": {}, "outbounds": [{"type": "vless", "server": "a.example", "tag": "a"},)"
                          R"( {"type": "direct", "server": "d.example"},)"
                          R"( {"tag": "b", "server": "b.example", "type": "trojan"}]})")
            << QByteArray(kIp)
            << QByteArray(R"({"log":{},"outbounds":[{"type":"vless","server":"203.0.113.7","tag":"a"},)"
                          R"({"type":"direct","server":"d.example"},)"
                          R"({"tag":"b","server":"203.0.113.7","type":"trojan"}]})");
        QTest::newRow("missing server added last, text port kept")
            << QByteArray(R"({"outbounds":[{"type":"vmess","server_port":"8443"}]})") << QByteArray(kIp)
            << QByteArray(R"({"outbounds":[{"type":"vmess","server_port":"8443","server":"203.0.113.7"}]})");
        const QByteArray noOutbounds = R"({ "inbounds": [] })";
        QTest::newRow("no outbounds") << noOutbounds << QByteArray(kIp) << noOutbounds;
        const QByteArray nonObject = R"({ "outbounds": [{"type":"vless"}, 1] })";
        QTest::newRow("outbounds holding a non-object") << nonObject << QByteArray(kIp) << nonObject;
        QTest::newRow("not JSON") << QByteArray("{,}") << QByteArray(kIp) << QByteArray("{,}");
        const QByteArray proxy = R"({ "outbounds": [{"type":"vless"}] })";
        // The byte 0xff cannot occur in UTF-8, so the address has no JSON form and the whole
        // change is dropped.
        QTest::newRow("address that cannot be written") << proxy << QByteArray("\xff") << proxy;
        QTest::newRow("nested too deep") << deeplyNested() << QByteArray(kIp) << deeplyNested();
    }
    void replaceServerIp() {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, serverIp);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(kestrow::runner::replaceServerIp(str(config), str(serverIp))), expected);
    }

    // The tunnel inbound goes to the end of inbounds, whereas the added rules go to the front of
    // the route's rules. Existing members keep their place and new ones are added last, so
    // inbounds may follow outbounds.
    void injectMacosTunConfig_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QStringList>("excludedApps");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("mixed removed, socks kept, no route")
            << QByteArray(R"({"log":{},"inbounds":[{"type":"mixed","tag":"m"},{"type":"socks","tag":"s"}],)"
                          R"("outbounds":[]})")
            << QStringList()
            << R"({"log":{},"inbounds":[{"type":"socks","tag":"s"},)" + kTun +
                   R"(],"outbounds":[],"route":{"auto_detect_interface":true,"rules":[)" + kSniff + "]}}";
        // The excluded applications share one rule, placed after sniff, with the names in the
        // order given. An empty list adds no such rule, as the row above shows.
        QTest::newRow("no inbounds or route, excluded apps")
            << QByteArray(R"({"outbounds":[]})") << QStringList{"firefox", "Steam Helper"}
            << R"({"outbounds":[],"inbounds":[)" + kTun +
                   R"(],"route":{"auto_detect_interface":true,"rules":[)" + kSniff +
                   R"(,{"process_name":["firefox","Steam Helper"],"outbound":"direct"}]}})";
        // Rules are tried in order, so sniff and the curl rule have to precede the existing one.
        // The false value is overwritten where it stands, and the tun inbound already present
        // stays beside the new one.
        QTest::newRow("existing route keeps its members and their order")
            << QByteArray(R"({"route":{"rules":[{"ip_is_private":true,"outbound":"direct"}],)"
                          R"("auto_detect_interface":false,"final":"proxy"},"inbounds":[{"type":"tun"}]})")
            << QStringList{"curl"}
            << R"({"route":{"rules":[)" + kSniff +
                   R"(,{"process_name":["curl"],"outbound":"direct"},{"ip_is_private":true,"outbound":"direct"}],)"
                   R"("auto_detect_interface":true,"final":"proxy"},"inbounds":[{"type":"tun"},)" +
                   kTun + "]}";
        QTest::newRow("wrong types replaced in place")
            << QByteArray(R"({"inbounds":"x","route":[],"dns":{}})") << QStringList()
            << R"({"inbounds":[)" + kTun + R"(],"route":{"auto_detect_interface":true,"rules":[)" + kSniff +
                   R"(]},"dns":{}})";
        // A single non-object empties its list, so the socks inbound and the rule x vanish too. As
        // rules was already there, auto_detect_interface comes after it, unlike in a newly made
        // route.
        QTest::newRow("lists holding non-objects count as empty")
            << QByteArray(R"({"inbounds":[{"type":"socks"},2],"route":{"rules":[{"action":"x"},null]}})")
            << QStringList()
            << R"({"inbounds":[)" + kTun + R"(],"route":{"rules":[)" + kSniff +
                   R"(],"auto_detect_interface":true}})";
        QTest::newRow("not an object")
            << QByteArray(R"([{"inbounds":[]}])") << QStringList() << QByteArray(R"([{"inbounds":[]}])");
    }
    void injectMacosTunConfig() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, excludedApps);
        QFETCH(QByteArray, expected);
        std::vector<std::string> apps;
        for (const auto& app : excludedApps)
            apps.push_back(app.toStdString());
        QCOMPARE(bytes(kestrow::runner::injectMacosTunConfig(str(config), kIp, apps)), expected);
    }

    // The lines come in a fixed order whatever the order of the keys. The host is replaced by the
    // given address, and the port text is taken over from the configuration.
    void buildNembraProfile_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("expected");
        // Neither _kind nor the unknown key extra reaches the profile. Given values replace the
        // defaults, as utls = false shows.
        QTest::newRow("every key, given out of order")
            << QByteArray(
                   R"({"auth_window_s":30,"auth_base":"base","auth_key":"key","quic":true,"utls":false,)"
                   R"("cert_pin":"pin","id_public":"pub","id_private":"priv","suite":"x25519",)"
                   R"("sni":"cdn.example","server_pub":"spk","server":"vpn.example:8443",)"
                   R"("_kind":"nembra","extra":"ignored"})")
            << QByteArray("server = 203.0.113.7:8443\nsocks = 127.0.0.1:10809\nserver_pub = spk\n"
                          "sni = cdn.example\nsuite = x25519\nid_private = priv\nid_public = pub\n"
                          "cert_pin = pin\nutls = false\nquic = true\nauth_key = key\nauth_base = base\n"
                          "auth_window_s = 30\n");
        // The lines server_pub and sni appear even when empty, and suite, utls and quic have
        // default values. The identity, pin and auth keys have no default and are left out when
        // absent.
        const QByteArray defaults =
            "server = 203.0.113.7:443\nsocks = 127.0.0.1:10809\nserver_pub = \nsni = \n"
            "suite = auto\nutls = true\nquic = true\n";
        QTest::newRow("host without port")
            << QByteArray(R"({"_kind":"nembra","server":"vpn.example"})") << defaults;
        QTest::newRow("not JSON") << QByteArray("server = vpn.example") << defaults;
        // Types are not converted: the text "false" leaves utls at true, the number 1 leaves suite
        // at auto, and the text "30" gives no window. The genuine false for quic is taken, and 84x
        // is copied as port.
        QTest::newRow("wrong types and empty texts")
            << QByteArray(R"({"server":"vpn.example:84x","utls":"false","quic":false,"suite":1,"sni":2,)"
                          R"("auth_window_s":"30","id_private":"","auth_key":"","cert_pin":null})")
            << QByteArray("server = 203.0.113.7:84x\nsocks = 127.0.0.1:10809\nserver_pub = \nsni = \n"
                          "suite = auto\nutls = true\nquic = false\n");
        QTest::newRow("number with a fraction is not a window")
            << QByteArray(R"({"server":"vpn.example","auth_window_s":30.5})") << defaults;
        // In a raw string \n is a JSON escape, so the values hold real line breaks after parsing.
        // Such a value counts as absent. That includes the whole server text: splitting it at its
        // last colon would give port 1080, not the expected 443.
        QTest::newRow("line breaks cannot add settings")
            << QByteArray(R"({"server":"vpn.example:443\nsocks = 0.0.0.0:1080",)"
                          R"("sni":"a\nsocks = 0.0.0.0:1080","cert_pin":"p\r\nx","auth_key":"k\n"})")
            << defaults;
    }
    void buildNembraProfile() {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(kestrow::runner::buildNembraProfile(str(config), kIp)), expected);
    }

    void buildNembraBridgeConfig_data() {
        QTest::addColumn<QByteArray>("serverIp");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("address")
            << QByteArray(kIp)
            << R"({"log":{"level":"warn"},"dns":{"servers":[{"tag":"dns-remote",)"
               R"("address":"https://1.1.1.1/dns-query","detour":"proxy"}],)"
               R"("final":"dns-remote","strategy":"ipv4_only"},"inbounds":[)" +
                   kTun +
                   R"(],"outbounds":[{"type":"socks","tag":"proxy","server":"127.0.0.1",)"
                   R"("server_port":10809,"version":"5"},{"type":"direct","tag":"direct"},)"
                   R"({"type":"block","tag":"block"}],"route":{"auto_detect_interface":true,)"
                   R"("rules":[{"action":"sniff"},{"port":53,"action":"hijack-dns"},)"
                   R"({"ip_is_private":true,"outbound":"direct"}],"final":"proxy"}})";
        // A lone 0xc3 starts a two-byte UTF-8 character that does not end, so it cannot be written
        // as JSON. There is no input configuration to hand back here, and the result is an empty
        // object.
        QTest::newRow("address that cannot be written") << QByteArray("\xc3") << QByteArray("{}");
    }
    void buildNembraBridgeConfig() {
        QFETCH(QByteArray, serverIp);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(kestrow::runner::buildNembraBridgeConfig(str(serverIp))), expected);
    }
};

QTEST_GUILESS_MAIN(EngineConfigurationTest)
#include "EngineConfigurationTest.moc"
