#include "models/GgmlModelFile.h"

#include <QFile>

#include <cstdint>
#include <cstring>
#include <optional>

namespace sayvane {

namespace {

constexpr quint32 kMagic = 0x67676d6c;  // "ggml", as a little-endian word
// Nothing in a real model comes near these; a larger value is damage, and
// checking it keeps the arithmetic below in range.
constexpr qint32 kMaxLayers = 256;
constexpr qint32 kMaxVocabulary = 1 << 20;
constexpr qint32 kMaxFilterValues = 1 << 20;
constexpr qint32 kMaxNameLength = 4096;
constexpr qint32 kHyperParameters = 11;

// Bytes of one block and values per block of the tensor types whisper models
// are stored in (ggml's own table).
struct TypeSize {
    qint64 blockBytes;
    qint64 blockValues;
};

std::optional<TypeSize> typeSize(qint32 type)
{
    switch (type) {
    case 0:
        return TypeSize{4, 1};  // F32
    case 1:
        return TypeSize{2, 1};  // F16
    case 2:
        return TypeSize{18, 32};  // Q4_0
    case 3:
        return TypeSize{20, 32};  // Q4_1
    case 6:
        return TypeSize{22, 32};  // Q5_0
    case 7:
        return TypeSize{24, 32};  // Q5_1
    case 8:
        return TypeSize{34, 32};  // Q8_0
    case 9:
        return TypeSize{36, 32};  // Q8_1
    case 10:
        return TypeSize{84, 256};  // Q2_K
    case 11:
        return TypeSize{110, 256};  // Q3_K
    case 12:
        return TypeSize{144, 256};  // Q4_K
    case 13:
        return TypeSize{176, 256};  // Q5_K
    case 14:
        return TypeSize{210, 256};  // Q6_K
    case 15:
        return TypeSize{292, 256};  // Q8_K
    case 30:
        return TypeSize{2, 1};  // BF16
    default:
        return std::nullopt;
    }
}

class Reader {
public:
    explicit Reader(QFile& file) : m_file(file), m_size(file.size()) {}

    qint64 position() const { return m_file.pos(); }
    qint64 left() const { return m_size - m_file.pos(); }

    std::optional<qint32> int32()
    {
        char bytes[4];
        if (m_file.read(bytes, 4) != 4)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        qint32 result;
        std::memcpy(&result, &value, sizeof result);
        return result;
    }

    // Moves on by `bytes`; false when the file ends first.
    bool skip(qint64 bytes) { return bytes >= 0 && bytes <= left() && m_file.seek(m_file.pos() + bytes); }

private:
    QFile& m_file;
    qint64 m_size;
};

QString cutShort() { return GgmlModelFile::tr("The model file ends inside its data: the download was cut short."); }

}  // namespace

qint64 GgmlModelFile::expectedTensors(qint32 audioLayers, qint32 textLayers)
{
    // The encoder's positions, two convolutions and final norm, 15 per
    // encoder layer; the decoder's positions, token embedding and final norm,
    // 24 per decoder layer (self- and cross-attention).
    return 7 + 15 * qint64(audioLayers) + 4 + 24 * qint64(textLayers);
}

QString GgmlModelFile::problem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    Reader in(file);

    const std::optional<qint32> magic = in.int32();
    if (!magic)
        return cutShort();
    if (static_cast<quint32>(*magic) != kMagic)
        return tr("The file is not a whisper model.");

    qint32 hyper[kHyperParameters];
    for (qint32& value : hyper) {
        const std::optional<qint32> read = in.int32();
        if (!read)
            return cutShort();
        value = *read;
    }
    const qint32 audioLayers = hyper[4];
    const qint32 textLayers = hyper[8];
    if (audioLayers <= 0 || audioLayers > kMaxLayers || textLayers <= 0 || textLayers > kMaxLayers)
        return tr("The model's header is damaged.");

    const std::optional<qint32> melBands = in.int32();
    const std::optional<qint32> fftBins = in.int32();
    if (!melBands || !fftBins)
        return cutShort();
    if (*melBands < 0 || *fftBins < 0 || qint64(*melBands) * *fftBins > kMaxFilterValues)
        return tr("The model's header is damaged.");
    if (!in.skip(qint64(*melBands) * *fftBins * 4))
        return cutShort();

    const std::optional<qint32> vocabulary = in.int32();
    if (!vocabulary)
        return cutShort();
    if (*vocabulary < 0 || *vocabulary > kMaxVocabulary)
        return tr("The model's header is damaged.");
    for (qint32 i = 0; i < *vocabulary; ++i) {
        const std::optional<qint32> length = in.int32();
        if (!length)
            return cutShort();
        if (*length < 0)
            return tr("The model's header is damaged.");
        if (!in.skip(*length))
            return cutShort();
    }

    const qint64 expected = expectedTensors(audioLayers, textLayers);
    qint64 tensors = 0;
    while (in.left() > 0) {
        const std::optional<qint32> dimensions = in.int32();
        const std::optional<qint32> nameLength = in.int32();
        const std::optional<qint32> type = in.int32();
        if (!dimensions || !nameLength || !type)
            return cutShort();
        if (*dimensions < 0 || *dimensions > 4 || *nameLength < 0 || *nameLength > kMaxNameLength)
            return tr("The model's data is damaged.");
        const std::optional<TypeSize> size = typeSize(*type);
        if (!size)
            return tr("The model holds data of a kind Sayvane cannot check.");
        qint64 values = 1;
        for (qint32 d = 0; d < *dimensions; ++d) {
            const std::optional<qint32> extent = in.int32();
            if (!extent)
                return cutShort();
            if (*extent <= 0 || values > (qint64(1) << 40) / *extent)
                return tr("The model's data is damaged.");
            values *= *extent;
        }
        if (values % size->blockValues != 0)
            return tr("The model's data is damaged.");
        if (!in.skip(*nameLength) || !in.skip(values / size->blockValues * size->blockBytes))
            return cutShort();
        ++tensors;
        if (tensors > expected)
            return tr("The model holds more data than its header describes.");
    }
    if (tensors < expected)
        return tr("The model file ends after %1 of its %2 parts: the download was cut short.")
            .arg(tensors)
            .arg(expected);
    return {};
}

}  // namespace sayvane
