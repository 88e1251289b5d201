// Reading JSON from outside: what reads, and the depth past which text is refused before anything walks
// it. Far deeper text once read fine and then overflowed the stack of whatever copied or wrote it out.
#include "core/utils/JsonText.h"

#include <QTest>

using namespace kestrow;

namespace {

QByteArray nested(int levels, const QByteArray& inner = "1") {
    return QByteArray(levels, '[') + inner + QByteArray(levels, ']');
}

} // namespace

class JsonTextTest : public QObject {
    Q_OBJECT
private slots:
    void readsOrRefuses_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("read");
        QTest::newRow("an answer") << QByteArray(R"( {"a":[1,{"b":null}],"c":"ü"} )")
                                   << QByteArray(R"({"a":[1,{"b":null}],"c":"ü"})");
        QTest::newRow("as deep as allowed") << nested(kMaxJsonNesting) << nested(kMaxJsonNesting);
        QTest::newRow("an empty list as deep as allowed")
            << nested(kMaxJsonNesting, {}) << nested(kMaxJsonNesting, {});
        QTest::newRow("one level deeper") << nested(kMaxJsonNesting + 1) << QByteArray();
        QTest::newRow("objects count as levels too")
            << QByteArray(R"({"a":)") + nested(kMaxJsonNesting) + "}" << QByteArray();
        QTest::newRow("deep enough to overflow a stack") << nested(200000) << QByteArray();
        QTest::newRow("not JSON") << QByteArray(R"({"a":)") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void readsOrRefuses() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, read);
        const nlohmann::ordered_json value = parseJsonText(text);
        QCOMPARE(value.is_discarded(), read.isEmpty());
        if (!read.isEmpty())
            QCOMPARE(QByteArray::fromStdString(value.dump()), read);
    }
};

QTEST_GUILESS_MAIN(JsonTextTest)
#include "JsonTextTest.moc"
