#pragma once

#include <QCoreApplication>
#include <QString>

namespace sayvane {

// The structure of a whisper model in ggml form, read the way whisper.cpp
// reads it: the header (hyper-parameters, mel filters, vocabulary), then one
// record per tensor up to the end of the file. Only the records' headers are
// read; their data is skipped over.
class GgmlModelFile {
    Q_DECLARE_TR_FUNCTIONS(GgmlModelFile)

public:
    // Why the file at `path` is not a whole model, in words for the user;
    // empty when it is one: its header reads, every tensor the header calls
    // for is there, and the file ends exactly where the last one ends. This
    // is what tells a complete download from one cut short when the server
    // gave no length.
    static QString problem(const QString& path);

    // How many tensors a whisper model with these layer counts holds.
    static qint64 expectedTensors(qint32 audioLayers, qint32 textLayers);
};

}  // namespace sayvane
