/*
 * Converts a QVariant tree to tagged bytes and back. Writer appends a tag and then the payload,
 * calling itself for list items and map values; Reader walks the same layout with one position
 * that moves forward through the input. Writer returns a text on failure, while Reader returns
 * nothing and keeps its message in error_. encode and decode start the recursion at depth 0 and
 * pass on a value only when the whole tree went through.
 */
#include "StandardCodec.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace kestrow::channel {

namespace {

// These numbers are part of the byte format, so both ends must agree on them, and renumbering
// changes what existing bytes mean. Booleans need no payload because the tag holds the value.
enum Tag : quint8 {
    TagNull = 0,
    TagTrue = 1,
    TagFalse = 2,
    TagInt64 = 3,
    TagDouble = 4,
    TagText = 5,
    TagList = 6,
    TagMap = 7,
};

// Sizes below 254 take one byte; 254 announces a 16-bit size and 255 a 32-bit size.
constexpr quint8 kSize16 = 254;
constexpr quint8 kSize32 = 255;

class Writer {
public:
    std::optional<QString> write(const QVariant& value, int depth) {
        // The outermost value has depth 0, so a scalar inside 64 nested lists is still accepted
        // and one inside 65 is refused.
        if (depth > StandardCodec::kMaxDepth)
            return QStringLiteral("value nested deeper than %1 levels").arg(StandardCodec::kMaxDepth);
        switch (value.typeId()) {
        // An invalid QVariant and a nullptr share one tag; both are read back as a nullptr
        // variant.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            putByte(TagNull);
            return std::nullopt;
        case QMetaType::Bool:
            putByte(value.toBool() ? TagTrue : TagFalse);
            return std::nullopt;
        // These integer types widen to 64 bits and come back as qint64. An unsigned 64-bit value
        // is not listed and is refused; its upper half would not fit.
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            putByte(TagInt64);
            putFixed<qint64>(value.toLongLong());
            return std::nullopt;
        case QMetaType::Double: {
            putByte(TagDouble);
            const double d = value.toDouble();
            quint64 bits;
            // Copying the bits into an integer lets putFixed order the bytes: 1.0 becomes six zero
            // bytes, then F0 3F.
            std::memcpy(&bits, &d, sizeof bits);
            putFixed<quint64>(bits);
            return std::nullopt;
        }
        case QMetaType::QString:
            putByte(TagText);
            putText(value.toString());
            return std::nullopt;
        case QMetaType::QVariantList: {
            const QVariantList list = value.toList();
            putByte(TagList);
            putSize(list.size());
            for (const QVariant& item : list) {
                if (auto error = write(item, depth + 1))
                    return error;
            }
            return std::nullopt;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            putByte(TagMap);
            putSize(map.size());
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                putByte(TagText);
                putText(it.key());
                if (auto error = write(it.value(), depth + 1))
                    return error;
            }
            return std::nullopt;
        }
        // The match is on the exact type, so a QStringList or QVariantHash also ends here unless
        // the sender converts it to a QVariantList or QVariantMap first.
        default:
            return QStringLiteral("a %1 cannot cross a channel").arg(QString::fromLatin1(value.typeName()));
        }
    }

    QByteArray bytes;

private:
    void putByte(quint8 byte) { bytes.append(char(byte)); }

    template <typename T>
    void putFixed(T value) {
        char buffer[sizeof(T)];
        qToLittleEndian(value, buffer);
        bytes.append(buffer, sizeof buffer);
    }

    void putSize(qsizetype size) {
        // Size 253 is written as FD, 254 as FE FE 00 and 65536 as FF 00 00 01 00.
        if (size < kSize16) {
            putByte(quint8(size));
        } else if (size <= 0xffff) {
            putByte(kSize16);
            putFixed<quint16>(quint16(size));
        } else {
            putByte(kSize32);
            putFixed<quint32>(quint32(size));
        }
    }

    void putText(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        // Counts UTF-8 bytes, not characters: é takes two.
        putSize(utf8.size());
        bytes.append(utf8);
    }
};

// Holds a pointer into the caller's bytes without owning them, so the array must stay alive and
// unchanged while reading. A failed read does not rewind the position, so the reader cannot be
// used to try again.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : data_(bytes.constData())
        , size_(bytes.size()) {}

    std::optional<QVariant> read(int depth) {
        if (depth > StandardCodec::kMaxDepth)
            return fail(QStringLiteral("value nested deeper than %1 levels").arg(StandardCodec::kMaxDepth));
        const auto tag = takeByte();
        if (!tag)
            return fail(QStringLiteral("truncated: a value was expected"));
        switch (*tag) {
        case TagNull:
            return QVariant::fromValue(nullptr);
        case TagTrue:
            return QVariant(true);
        case TagFalse:
            return QVariant(false);
        case TagInt64: {
            const auto raw = takeFixed<qint64>();
            if (!raw)
                return fail(QStringLiteral("truncated integer"));
            return QVariant(qint64(*raw));
        }
        case TagDouble: {
            const auto raw = takeFixed<quint64>();
            if (!raw)
                return fail(QStringLiteral("truncated double"));
            double d;
            std::memcpy(&d, &*raw, sizeof d);
            return QVariant(d);
        }
        case TagText: {
            auto text = takeText();
            if (!text)
                return std::nullopt;
            return QVariant(*text);
        }
        case TagList:
            return readList(depth);
        case TagMap:
            return readMap(depth);
        default:
            return fail(QStringLiteral("unknown tag %1 at offset %2").arg(*tag).arg(pos_ - 1));
        }
    }

    bool atEnd() const { return pos_ == size_; }
    qsizetype position() const { return pos_; }
    const QString& error() const { return error_; }

private:
    std::optional<QVariant> readList(int depth) {
        // Every element takes at least one byte, so a count beyond the rest of the input is a lie.
        const auto count = takeSize(1);
        if (!count)
            return std::nullopt;
        QVariantList list;
        // takeSize has already bounded the count by the bytes left, so a few bytes claiming a huge
        // list cannot force a huge reservation.
        list.reserve(*count);
        for (qsizetype i = 0; i < *count; ++i) {
            auto item = read(depth + 1);
            if (!item)
                return std::nullopt;
            list.append(std::move(*item));
        }
        return QVariant(list);
    }

    std::optional<QVariant> readMap(int depth) {
        // The smallest entry takes three bytes (key tag, zero key size, value tag), so two per
        // entry is a loose bound that no valid map exceeds.
        const auto count = takeSize(2);
        if (!count)
            return std::nullopt;
        QVariantMap map;
        for (qsizetype i = 0; i < *count; ++i) {
            const auto keyTag = takeByte();
            if (!keyTag)
                return fail(QStringLiteral("truncated map key"));
            if (*keyTag != TagText)
                return fail(QStringLiteral("map key at offset %1 is not text").arg(pos_ - 1));
            auto key = takeText();
            if (!key)
                return std::nullopt;
            // Without this check insert would silently overwrite the earlier value.
            if (map.contains(*key))
                return fail(QStringLiteral("map key \"%1\" appears twice").arg(*key));
            auto item = read(depth + 1);
            if (!item)
                return std::nullopt;
            map.insert(*key, std::move(*item));
        }
        return QVariant(map);
    }

    std::optional<QString> takeText() {
        const auto length = takeSize(1);
        if (!length)
            return std::nullopt;
        // Stateless makes a sequence cut off at the end an error, and ConvertInitialBom keeps a
        // leading byte order mark as a character instead of dropping it.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // Decoding is lazy: the conversion to QString runs it, so hasError has to be asked after
        // this line.
        QString text = decoder.decode(QByteArrayView(data_ + pos_, *length));
        if (decoder.hasError())
            return fail(QStringLiteral("text at offset %1 is not valid UTF-8").arg(pos_));
        pos_ += *length;
        return text;
    }

    // Reads a size and checks that the rest of the input can hold that many units of unitBytes.
    std::optional<qsizetype> takeSize(qsizetype unitBytes) {
        const auto first = takeByte();
        if (!first)
            return fail(QStringLiteral("truncated size"));
        qsizetype size = *first;
        if (*first == kSize16) {
            const auto wide = takeFixed<quint16>();
            if (!wide)
                return fail(QStringLiteral("truncated size"));
            size = *wide;
        } else if (*first == kSize32) {
            const auto wide = takeFixed<quint32>();
            if (!wide)
                return fail(QStringLiteral("truncated size"));
            size = *wide;
        }
        // Dividing avoids the overflow that multiplying size by unitBytes could cause. With 5
        // bytes left and a unit of 2, a count of 2 passes and 3 is refused.
        if (size > (size_ - pos_) / unitBytes)
            return fail(QStringLiteral("size %1 at offset %2 exceeds the remaining %3 bytes")
                            .arg(size)
                            .arg(pos_)
                            .arg(size_ - pos_));
        return size;
    }

    std::optional<quint8> takeByte() {
        if (pos_ >= size_)
            return std::nullopt;
        return quint8(data_[pos_++]);
    }

    template <typename T>
    std::optional<T> takeFixed() {
        if (size_ - pos_ < qsizetype(sizeof(T)))
            return std::nullopt;
        const T value = qFromLittleEndian<T>(data_ + pos_);
        pos_ += sizeof(T);
        return value;
    }

    // Keeps the first message, the one closest to the cause, and returns nullopt so that functions
    // with different optional types can return the result directly.
    std::nullopt_t fail(QString message) {
        if (error_.isEmpty())
            error_ = std::move(message);
        return std::nullopt;
    }

    const char* data_;
    qsizetype size_;
    qsizetype pos_ = 0;
    QString error_;
};

} // namespace

CodecResult<QByteArray> StandardCodec::encode(const QVariant& value) {
    Writer writer;
    if (auto error = writer.write(value, 0))
        return CodecError{*error};
    return std::move(writer.bytes);
}

CodecResult<QVariant> StandardCodec::decode(const QByteArray& bytes) {
    Reader reader(bytes);
    auto value = reader.read(0);
    if (!value)
        return CodecError{reader.error()};
    // The input must be exactly one value: the bytes 0, 1 hold a complete null and are still
    // refused, with 1 byte trailing.
    if (!reader.atEnd())
        return CodecError{QStringLiteral("%1 bytes of trailing data after the value")
                              .arg(bytes.size() - reader.position())};
    return std::move(*value);
}

} // namespace kestrow::channel
