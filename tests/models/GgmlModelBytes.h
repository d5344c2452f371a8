#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

namespace sayvane::test {

// A whisper model in ggml form that is whole in structure but tiny: one layer
// each way, a three-word vocabulary, and every tensor a 2×2 block of floats.
// Its weights are meaningless; only the layout is a model's.
inline QByteArray ggmlModelBytes(qint32 audioLayers = 1, qint32 textLayers = 1)
{
    QByteArray bytes;
    auto put = [&](qint32 value) {
        const qint32 le = qToLittleEndian(value);
        bytes.append(reinterpret_cast<const char*>(&le), 4);
    };
    put(0x67676d6c);
    // n_vocab, audio ctx/state/head/layers, text ctx/state/head/layers, mels, ftype
    for (qint32 value : {3, 1500, 4, 1, audioLayers, 448, 4, 1, textLayers, 80, 0})
        put(value);
    put(2);  // mel bands
    put(3);  // FFT bins
    bytes.append(2 * 3 * 4, '\0');
    put(3);
    for (const char* word : {"a", "bc", ""}) {
        put(static_cast<qint32>(qstrlen(word)));
        bytes.append(word);
    }
    const qint64 tensors = 7 + 15 * qint64(audioLayers) + 4 + 24 * qint64(textLayers);
    for (qint64 i = 0; i < tensors; ++i) {
        const QByteArray name = "tensor." + QByteArray::number(i);
        put(2);  // dimensions
        put(static_cast<qint32>(name.size()));
        put(0);  // F32
        put(2);
        put(2);
        bytes.append(name);
        bytes.append(2 * 2 * 4, '\x01');
    }
    return bytes;
}

}  // namespace sayvane::test
