// The export as the user reads it: two spaces a level, and the protocol names shown as the brand only
// where a whole text is one of them.
#include "features/settings/domain/PersonalDataExport.h"

#include <QTest>

using namespace kestrow;
using json = nlohmann::ordered_json;

// Compares the complete text from personalDataExportText with the expected text, so indentation,
// member order and escaping are checked along with the brand replacement. Records are
// ordered_json, which keeps members in the order they were inserted; with the sorting json type
// the nested test would see its members rearranged. The declaration here lets such a record be
// stored in a test data column.
Q_DECLARE_METATYPE(json)

class PersonalDataExportTest : public QObject {
    Q_OBJECT
private slots:
    void protocolNamesInWholeTextsBecomeTheBrand_data() {
        QTest::addColumn<json>("record");
        QTest::addColumn<QString>("shown");
        const auto one = [](const char* value) { return json{{"protocol", value}}; };
        // The value is pasted in without escaping, so a row has to pass it the way it looks inside
        // the JSON text.
        const auto text = [](const char* value) {
            return QString("{\n  \"protocol\": \"%1\"\n}").arg(QString::fromUtf8(value));
        };
        // The next six rows fix the accepted spellings: either word alone or both joined by an
        // underscore or a hyphen, in capitals or not.
        QTest::newRow("vless") << one("vless") << text("Solvane");
        QTest::newRow("VLESS in capitals") << one("VLESS") << text("Solvane");
        QTest::newRow("reality") << one("reality") << text("Solvane");
        QTest::newRow("Reality mixed case") << one("Reality") << text("Solvane");
        QTest::newRow("vless_reality") << one("vless_reality") << text("Solvane");
        QTest::newRow("VLESS-REALITY") << one("VLESS-REALITY") << text("Solvane");
        QTest::newRow("inside a longer text") << one("my vless server") << text("my vless server");
        // The text is not trimmed before the comparison, so one leading blank is enough to keep it
        // unchanged.
        QTest::newRow("with a blank around it") << one(" vless") << text(" vless");
        QTest::newRow("another protocol") << one("nembra") << text("nembra");
        // The value is a quote followed by vless, written out as "\"vless". That output contains
        // the characters "vless" with a quote on both sides, so a plain search for the quoted name
        // would wrongly replace part of a longer text.
        QTest::newRow("a quote inside the text") << one("\"vless") << text("\\\"vless");
        // Member names are replaced by the same rule as values.
        QTest::newRow("as a member name") << json{{"vless", 1}} << QString("{\n  \"Solvane\": 1\n}");
        QTest::newRow("not a text") << json{{"protocol", 7}} << QString("{\n  \"protocol\": 7\n}");
    }
    void protocolNamesInWholeTextsBecomeTheBrand() {
        QFETCH(json, record);
        QFETCH(QString, shown);
        QCOMPARE(personalDataExportText(record), shown);
    }

    // Every level, inside lists too, in the order the backend sent.
    void nestedRecordsAreIndentedByTwoSpacesALevel() {
        // The empty list and the empty object stay on one line as [] and {}, while anything with
        // content opens a new level, even inside a list.
        const json record = json::parse(R"({"user": {"email": "ana@example.com"},
            "sessions": [{"id": "s-1", "protocol": "VLESS"}, []], "consents": {}})");
        QCOMPARE(personalDataExportText(record), QString("{\n"
                                                         "  \"user\": {\n"
                                                         "    \"email\": \"ana@example.com\"\n"
                                                         "  },\n"
                                                         "  \"sessions\": [\n"
                                                         "    {\n"
                                                         "      \"id\": \"s-1\",\n"
                                                         "      \"protocol\": \"Solvane\"\n"
                                                         "    },\n"
                                                         "    []\n"
                                                         "  ],\n"
                                                         "  \"consents\": {}\n"
                                                         "}"));
    }

    void textsOutsideAsciiStayReadable() {
        QCOMPARE(personalDataExportText(json{{"firstName", "Zoë"}}),
                 QString::fromUtf8("{\n  \"firstName\": \"Zoë\"\n}"));
    }
};

QTEST_APPLESS_MAIN(PersonalDataExportTest)
#include "PersonalDataExportTest.moc"
