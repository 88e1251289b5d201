// Fuzz target for the channel decoder: every byte string App or Runner could receive goes through the
// value decoder and both method framings. Whatever decodes must survive a re-encode unchanged, since a
// value that drifts on its way through the channel is a bug even when nothing crashes.
#include "channel/MethodCodec.h"
#include "channel/StandardCodec.h"

#include <QByteArray>
#include <QVariant>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace kestrow::channel;

namespace {

// QVariant::operator== converts between numeric types and treats NaN as unequal to itself, so it would
// both hide a type change (integer turned double) and report a false mismatch. Compare kind and bits.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Nullptr:
    case QMetaType::UnknownType:
        return true;
    case QMetaType::Bool:
        return a.toBool() == b.toBool();
    case QMetaType::LongLong:
        return a.toLongLong() == b.toLongLong();
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameValue(x[i], y[i]))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.size() != y.size())
            return false;
        for (auto i = x.cbegin(), j = y.cbegin(); i != x.cend(); ++i, ++j) {
            if (i.key() != j.key() || !sameValue(i.value(), j.value()))
                return false;
        }
        return true;
    }
    default:
        // The decoder promised only the channel's own kinds.
        return false;
    }
}

[[noreturn]] void fail(const char* what, const QByteArray& detail = {}) {
    std::fprintf(stderr, "codec-fuzzer: %s %s\n", what, detail.toHex().constData());
    __builtin_trap();
}

bool sameResponse(const MethodResponse& a, const MethodResponse& b) {
    if (a.index() != b.index())
        return false;
    if (const auto* x = std::get_if<MethodSuccess>(&a))
        return sameValue(x->value, std::get<MethodSuccess>(b).value);
    if (const auto* x = std::get_if<MethodError>(&a)) {
        const auto& y = std::get<MethodError>(b);
        return x->code == y.code && x->message == y.message && sameValue(x->details, y.details);
    }
    return true;
}

void checkValue(const QByteArray& input) {
    const auto decoded = StandardCodec::decode(input);
    if (!decoded.ok()) {
        if (decoded.error().isEmpty())
            fail("refused without a reason:", input);
        return;
    }
    const auto encoded = StandardCodec::encode(decoded.value());
    if (!encoded.ok())
        fail("a decoded value does not encode:", input);
    const auto again = StandardCodec::decode(encoded.value());
    if (!again.ok())
        fail("a re-encoded value does not decode:", encoded.value());
    if (!sameValue(decoded.value(), again.value()))
        fail("the value changed on a round trip:", input);
    // The encoder's output is canonical (shortest sizes, sorted keys), so it must reproduce itself.
    const auto reencoded = StandardCodec::encode(again.value());
    if (!reencoded.ok() || reencoded.value() != encoded.value())
        fail("the encoding is not stable:", input);
}

void checkCall(const QByteArray& input) {
    const auto call = MethodCodec::decodeCall(input);
    if (!call.ok())
        return;
    const auto encoded = MethodCodec::encodeCall(call.value());
    if (!encoded.ok())
        fail("a decoded call does not encode:", input);
    const auto again = MethodCodec::decodeCall(encoded.value());
    if (!again.ok() || again.value().method != call.value().method ||
        !sameValue(again.value().arguments, call.value().arguments))
        fail("a call changed on a round trip:", input);
}

void checkResponse(const QByteArray& input) {
    const auto response = MethodCodec::decodeResponse(input);
    if (!response.ok())
        return;
    const auto encoded = MethodCodec::encodeResponse(response.value());
    if (!encoded.ok())
        fail("a decoded reply does not encode:", input);
    const auto again = MethodCodec::decodeResponse(encoded.value());
    if (!again.ok() || !sameResponse(again.value(), response.value()))
        fail("a reply changed on a round trip:", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No copy: the fuzzer's buffer is exactly as long as the input, so ASan catches a read one byte past
    // the end, which the padding and terminator of a copied QByteArray would hide.
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    checkValue(input);
    checkCall(input);
    checkResponse(input);
    return 0;
}
