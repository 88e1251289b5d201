// The shared JSON reader's numbers, lists of text and lenient reads: what each member type reads as, which
// types fail the answer and which a lenient read passes over. Text, Booleans and integers are proven
// through the models that decode users and token pairs.
#include "core/utils/JsonReader.h"

#include <QTest>

using namespace kestrow;
using json = nlohmann::ordered_json;

// QTest::addColumn() accepts only types declared to Qt's meta-type system, so the column types
// used below are declared here.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// An object holding value under "m"; a discarded value leaves the member out.
json holding(const json& value) {
    // Set to an object explicitly, since a default json is null and the absent rows need an object
    // that merely lacks the member.
    json object = json::object();
    if (!value.is_discarded())
        object["m"] = value;
    return object;
}

// Lets a table row say "no member" in the same column as real values, and keeps that case apart
// from a member that is null.
const json kAbsent = json(json::value_t::discarded);

} // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT
private slots:
    // Absent and null both read as nothing without failing; any other value that is not a number
    // throws.
    void numbers_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("absent") << kAbsent << false << std::optional<double>();
        QTest::newRow("null") << json(nullptr) << false << std::optional<double>();
        QTest::newRow("integer") << json(95) << false << std::optional<double>(95);
        QTest::newRow("negative integer") << json(-3) << false << std::optional<double>(-3);
        QTest::newRow("fraction") << json(92.5) << false << std::optional<double>(92.5);
        // A double can't hold this integer exactly and rounds it to 2^64. The expected value goes
        // through the same conversion, so the two still compare equal.
        QTest::newRow("beyond 64 signed bits")
            << json(UINT64_MAX) << false << std::optional<double>(double(UINT64_MAX));
        // Digits in quotes are not converted: the type decides, not what the text looks like.
        QTest::newRow("text") << json("95") << true << std::optional<double>();
        QTest::newRow("Boolean") << json(true) << true << std::optional<double>();
        QTest::newRow("list") << json::array({1}) << true << std::optional<double>();
    }
    void numbers() {
        QFETCH(json, value);
        QFETCH(bool, fails);
        QFETCH(std::optional<double>, expected);
        const json object = holding(value);
        const JsonReader reader(object, "a node");
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.optionalNumber("m"));
            // For failing rows the expected column is only a filler, so it must not be compared.
            return;
        }
        QCOMPARE(reader.optionalNumber("m"), expected);
    }

    void textLists_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<std::optional<QStringList>>("expected");
        QTest::newRow("absent") << kAbsent << false << std::optional<QStringList>();
        QTest::newRow("null") << json(nullptr) << false << std::optional<QStringList>();
        // An empty list is a value: the optional is set and holds no texts, unlike in the two rows
        // above.
        QTest::newRow("empty") << json::array() << false << std::optional<QStringList>(QStringList());
        // Order is kept, and an empty text in the middle is an item like any other.
        QTest::newRow("texts in order") << json::array({"p2p", "", "gaming"}) << false
                                        << std::optional<QStringList>({"p2p", "", "gaming"});
        QTest::newRow("text") << json("p2p") << true << std::optional<QStringList>();
        // nlohmann reads a braced list of pairs that each start with a text as an object, so this
        // is {"a": "b"} and not a nested list.
        QTest::newRow("object") << json{{"a", "b"}} << true << std::optional<QStringList>();
        // One wrong item fails the whole list; the good ones before it are not returned on their
        // own.
        QTest::newRow("a number among texts")
            << json::array({"p2p", 2}) << true << std::optional<QStringList>();
        QTest::newRow("a null item") << json::array({"p2p", nullptr}) << true << std::optional<QStringList>();
    }
    void textLists() {
        QFETCH(json, value);
        QFETCH(bool, fails);
        QFETCH(std::optional<QStringList>, expected);
        const json object = holding(value);
        const JsonReader reader(object, "a node");
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(JsonDecodeError, reader.optionalTextList("m"));
            return;
        }
        QCOMPARE(reader.optionalTextList("m"), expected);
    }

    // Never fails: whatever is not text reads as absent.
    void lenientText_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("absent") << kAbsent << std::optional<QString>();
        QTest::newRow("null") << json(nullptr) << std::optional<QString>();
        QTest::newRow("text") << json("r-1") << std::optional<QString>("r-1");
        // Empty text is still text, so it reads as present.
        QTest::newRow("empty text") << json("") << std::optional<QString>("");
        QTest::newRow("integer") << json(7) << std::optional<QString>();
        QTest::newRow("Boolean") << json(false) << std::optional<QString>();
        // A list is not unwrapped, even when its only item is text.
        QTest::newRow("list of text") << json::array({"r-1"}) << std::optional<QString>();
        QTest::newRow("object") << json{{"id", "r-1"}} << std::optional<QString>();
    }
    void lenientText() {
        QFETCH(json, value);
        QFETCH(std::optional<QString>, expected);
        const json object = holding(value);
        QCOMPARE(JsonReader(object, "a record").lenientText("m"), expected);
    }

    // Anything but an object reads as an empty one, whose members are all absent.
    void lenientObject_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::newRow("object") << json{{"name", "Oslo 2"}} << std::optional<QString>("Oslo 2");
        QTest::newRow("absent") << kAbsent << std::optional<QString>();
        QTest::newRow("null") << json(nullptr) << std::optional<QString>();
        QTest::newRow("text") << json("Oslo 2") << std::optional<QString>();
        // The object inside the list has the wanted name, but the reader does not look into lists,
        // so the member still reads as absent.
        QTest::newRow("list of objects") << json::array({{{"name", "Oslo 2"}}}) << std::optional<QString>();
    }
    void lenientObject() {
        QFETCH(json, value);
        QFETCH(std::optional<QString>, name);
        const json object = holding(value);
        // The second text describes the inner node in error messages, in place of the outer
        // reader's description.
        const JsonReader node = JsonReader(object, "a record").lenientObject("m", "a record's node");
        QCOMPARE(node.optionalText("name"), name);
        if (name)
            return;
        // Caught by hand because the message is checked too, not just the type of the exception.
        try {
            (void)node.requiredText("name");
            QFAIL("an empty object has no required member");
        } catch (const JsonDecodeError& error) {
            // The message speaks of the inner node and calls the member missing; that the value
            // had another type is not mentioned.
            QCOMPARE(QString::fromUtf8(error.what()),
                     QString("a record's node: member \"name\" is not present"));
        }
    }

    // The reader of a member keeps to the member: typed reads inside it fail as anywhere else.
    void lenientObjectReadsItsMemberStrictly() {
        // The nested braces build {"node": {"name": 7}}, so the node is a real object with a
        // member of the wrong type.
        const json object{{"node", {{"name", 7}}}};
        const JsonReader node = JsonReader(object, "a record").lenientObject("node", "a record's node");
        // Leniency covers only finding the node: the strict read throws on the number 7, while the
        // lenient read of the same member just gives nothing.
        QVERIFY_THROWS_EXCEPTION(JsonDecodeError, node.optionalText("name"));
        QCOMPARE(node.lenientText("name"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(JsonReaderTest)
#include "JsonReaderTest.moc"
