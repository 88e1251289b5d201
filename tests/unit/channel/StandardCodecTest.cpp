// The channel codec: what crosses comes back the same, what may not cross is refused, and hostile bytes
// are rejected without a crash or an oversized allocation.
#include "channel/StandardCodec.h"

#include "ChannelValues.h"
#include "channel/MethodCodec.h"

#include <QDate>
#include <QTest>
#include <limits>

using namespace kestrow::channel;
using kestrow::testing::sameValue;

Q_DECLARE_METATYPE(QVariant)

namespace {

// A valid variant that holds nullptr. A default-constructed QVariant would be an invalid one,
// which is something else.
QVariant nullValue() {
    return QVariant::fromValue(nullptr);
}

// The numbers are written as qint64 because that is the type decoding gives back. The upload value
// does not fit into 32 bits, so a narrowed integer would show.
QVariant statisticsEvent() {
    return QVariantMap{{"upload", qint64(123456789012)},
                       {"download", qint64(987654321)},
                       {"latency", qint64(42)},
                       {"uptimeSec", qint64(3605)}};
}

// Mixes text, a map, a list, a flag, an integer, a fraction, a null and non-ASCII letters in one
// message, so the truncation and mutation test passes through many branches of the decoder.
QVariant sampleMessage() {
    return QVariantList{
        QStringLiteral("connect"),
        QVariantMap{{"config", QStringLiteral("{\"outbounds\":[]}")},
                    {"protocol", QStringLiteral("nembra")},
                    {"killSwitch", true},
                    {"excluded", QVariantList{QStringLiteral("firefox"), QStringLiteral("Ωmega")}},
                    {"port", qint64(443)},
                    {"ratio", 0.25},
                    {"none", nullValue()}},
    };
}

// Takes ints because a braced list of char would reject constants such as 0xC3 as narrowing; the
// cast then keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Wraps an integer in depth lists: 0 gives the bare number and 2 gives a list inside a list. The
// argument is thus the number of containers, which is what the limit counts.
QVariant nested(int depth) {
    QVariant value = qint64(1);
    for (int i = 0; i < depth; ++i)
        value = QVariantList{value};
    return value;
}

} // namespace

class StandardCodecTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << nullValue();
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("zero") << QVariant(qint64(0));
        QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min());
        QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("double") << QVariant(-1.5e300);
        // NaN is not equal to itself, so the check needs sameValue and cannot use a plain
        // comparison.
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("empty text") << QVariant(QString());
        // The length is given because the text contains a NUL, where a plain C string would end: 3
        // + 1 + 1 + 1 + 4 = 10 bytes. The literal is split before the letter a because that is a
        // hex digit and would otherwise be read as part of the \xBF escape.
        QTest::newRow("text with NUL, BOM and emoji") << QVariant(QString::fromUtf8("\xEF\xBB\xBF"
                                                                                    "a\0b🚀",
                                                                                    10));
        // 300 bytes are too many for a one-byte size, and the 70000 of the next row exceed the
        // 65535 that 16 bits can hold, so each row forces the next wider form.
        QTest::newRow("long text (16-bit size)") << QVariant(QString(300, u'x'));
        QTest::newRow("longer text (32-bit size)") << QVariant(QString(70000, u'y'));
        QTest::newRow("empty list") << QVariant(QVariantList());
        QTest::newRow("empty map") << QVariant(QVariantMap());
        QTest::newRow("statistics event") << statisticsEvent();
        QTest::newRow("nested message") << sampleMessage();
        // Exactly at the limit and still accepted; one more level is refused in
        // refusesWhatCannotCross.
        QTest::newRow("deepest allowed") << nested(StandardCodec::kMaxDepth);
    }
    void roundTrip() {
        QFETCH(QVariant, value);
        const auto encoded = StandardCodec::encode(value);
        // Success is checked before value() is used, and the message shows why a row failed.
        QVERIFY2(encoded.ok(), qPrintable(encoded.error()));
        const auto decoded = StandardCodec::decode(encoded.value());
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QVERIFY(sameValue(decoded.value(), value));
    }

    void smallIntegersBecome64Bit() {
        const auto decoded = StandardCodec::decode(StandardCodec::encode(QVariant(int(-7))).value());
        // The type is checked on its own because toLongLong() would convert a 32-bit integer
        // without complaint and hide the difference.
        QCOMPARE(decoded.value().typeId(), QMetaType::LongLong);
        QCOMPARE(decoded.value().toLongLong(), -7);
    }

    // The encoder refuses by type and does not convert quietly. Otherwise a value would arrive as
    // something other than what was sent.
    void refusesWhatCannotCross_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("date") << QVariant(QDate(2026, 1, 1));
        QTest::newRow("string list") << QVariant(QStringList{"a"});
        QTest::newRow("hash") << QVariant(QVariantHash{{"a", 1}});
        // The value 1 would fit into a signed integer, so it is the type that is refused, not the
        // size.
        QTest::newRow("unsigned 64-bit") << QVariant(quint64(1));
        QTest::newRow("bytes") << QVariant(QByteArray("x"));
        // One value that cannot cross, however deep it sits, makes the whole message fail; it is
        // not left out or replaced.
        QTest::newRow("inside a map") << QVariant(QVariantMap{{"when", QDate(2026, 1, 1)}});
        QTest::newRow("too deep") << nested(StandardCodec::kMaxDepth + 1);
    }
    void refusesWhatCannotCross() {
        QFETCH(QVariant, value);
        QVERIFY(!StandardCodec::encode(value).ok());
    }

    void rejectsMalformedBytes_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown tag") << bytes({9});
        QTest::newRow("truncated integer") << bytes({3, 1, 2, 3});
        QTest::newRow("truncated double") << bytes({4, 0, 0});
        // The size announces 10 bytes of text while only one follows, so a size must be checked
        // against the remaining input before it is used.
        QTest::newRow("text longer than input") << bytes({5, 10, 'a'});
        // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte. The decoder must
        // refuse this instead of inserting replacement characters.
        QTest::newRow("invalid UTF-8") << bytes({5, 2, 0xC3, 0x28});
        QTest::newRow("truncated 16-bit size") << bytes({5, 254, 1});
        // The count is far larger than the few bytes that follow. It must be refused before space
        // is reserved for that many elements.
        QTest::newRow("list count beyond input") << bytes({6, 255, 0xff, 0xff, 0xff, 0x7f, 0});
        QTest::newRow("map count beyond input") << bytes({7, 3, 5, 1, 'a', 0});
        QTest::newRow("map key not text") << bytes({7, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // The same key twice is an error; neither the first nor the last value wins silently.
        QTest::newRow("duplicate map key") << bytes({7, 2, 5, 1, 'a', 0, 5, 1, 'a', 1});
        // A complete value is not enough: the input has to be used up to its last byte.
        QTest::newRow("trailing bytes") << bytes({0, 0});
        QByteArray deep;
        // Starting at 0 and including kMaxDepth + 1, the loop opens kMaxDepth + 2 lists. The
        // decoder needs this limit of its own, since such bytes need not come from the encoder.
        for (int level = 0; level <= StandardCodec::kMaxDepth + 1; ++level)
            deep.append(bytes({6, 1}));
        deep.append(char(0));
        QTest::newRow("nested too deep") << deep;
    }
    void rejectsMalformedBytes() {
        QFETCH(QByteArray, input);
        const auto decoded = StandardCodec::decode(input);
        QVERIFY(!decoded.ok());
        // A refusal must also say why.
        QVERIFY(!decoded.error().isEmpty());
    }

    // Every prefix of a real message is refused, and any single-byte change is either refused or yields
    // a value that itself survives a round trip.
    void survivesTruncationAndMutation() {
        const QByteArray message = StandardCodec::encode(sampleMessage()).value();
        // Starts with the empty input and stops one byte short of the full message, which itself
        // would be accepted.
        for (qsizetype length = 0; length < message.size(); ++length)
            QVERIFY2(!StandardCodec::decode(message.left(length)).ok(), qPrintable(QString::number(length)));

        for (qsizetype at = 0; at < message.size(); ++at) {
            // The fixed values hit tags, sizes and extremes; the last one flips the top bit of the
            // byte in place. A replacement may equal the original byte, which just tests the
            // unchanged message again.
            for (int replacement : {0x00, 0x01, 0x05, 0x06, 0x07, 0x7f, 0xfe, 0xff, message[at] ^ 0x80}) {
                QByteArray mutated = message;
                mutated[at] = char(replacement);
                const auto decoded = StandardCodec::decode(mutated);
                if (!decoded.ok())
                    continue;
                const auto again = StandardCodec::decode(StandardCodec::encode(decoded.value()).value());
                QVERIFY(again.ok());
                // Compared with the mutated value and not with the original message: a changed
                // byte may well give another valid value, but that value must be stable.
                QVERIFY(sameValue(again.value(), decoded.value()));
            }
        }
    }

    void framesCallsAndReplies() {
        const auto call =
            MethodCodec::decodeCall(MethodCodec::encodeCall({"connect", sampleMessage()}).value());
        QVERIFY(call.ok());
        QCOMPARE(call.value().method, QStringLiteral("connect"));
        QVERIFY(sameValue(call.value().arguments, sampleMessage()));

        const auto error = MethodCodec::decodeResponse(
            MethodCodec::encodeResponse(MethodError{"DNS_FAILED", "no address", nullValue()}).value());
        QVERIFY(error.ok());
        // get_if gives a null pointer when the reply is of another kind, so the test fails with a
        // message instead of an exception.
        const auto* failure = std::get_if<MethodError>(&error.value());
        QVERIFY(failure);
        QCOMPARE(failure->code, QStringLiteral("DNS_FAILED"));
        QCOMPARE(failure->message, QStringLiteral("no address"));

        const auto success = MethodCodec::decodeResponse(
            MethodCodec::encodeResponse(MethodSuccess{statisticsEvent()}).value());
        QVERIFY(success.ok());
        QVERIFY(sameValue(std::get<MethodSuccess>(success.value()).value, statisticsEvent()));

        // An empty reply means not implemented and is a valid frame here, although StandardCodec
        // rejects empty input. The method codec therefore has to look for it before it decodes.
        const auto missing = MethodCodec::decodeResponse(QByteArray());
        QVERIFY(missing.ok());
        QVERIFY(std::holds_alternative<MethodNotImplemented>(missing.value()));
    }

    // Each frame is a value the standard codec accepts, so a refusal can only come from the check
    // of the frame's shape. The flag chooses which of the two decoders reads it.
    void rejectsMalformedFrames_data() {
        QTest::addColumn<QVariant>("frame");
        QTest::addColumn<bool>("isCall");
        QTest::newRow("call not a list") << QVariant(QStringLiteral("connect")) << true;
        QTest::newRow("call name not text") << QVariant(QVariantList{qint64(1), nullValue()}) << true;
        QTest::newRow("call with three parts") << QVariant(QVariantList{"a", 1, 2}) << true;
        // An error consists of code, message and details, so two parts fit neither an error nor a
        // success.
        QTest::newRow("reply with two parts") << QVariant(QVariantList{"a", "b"}) << false;
        QTest::newRow("error code not text") << QVariant(QVariantList{1, "b", nullValue()}) << false;
        QTest::newRow("reply not a list") << QVariant(qint64(1)) << false;
    }
    void rejectsMalformedFrames() {
        QFETCH(QVariant, frame);
        QFETCH(bool, isCall);
        const QByteArray encoded = StandardCodec::encode(frame).value();
        QVERIFY(isCall ? !MethodCodec::decodeCall(encoded).ok() : !MethodCodec::decodeResponse(encoded).ok());
    }
};

QTEST_GUILESS_MAIN(StandardCodecTest)
#include "StandardCodecTest.moc"
