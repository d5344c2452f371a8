#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace sayvane {

// What whisper-server computes on, as its own log lines at the model's load
// say: the graphics device it uses ("whisper_backend_init_gpu: using Vulkan0
// backend"), the ones it found, or none (the processor).
struct EngineDevice {
    Q_DECLARE_TR_FUNCTIONS(EngineDevice)

public:
    QString inUse;       // the GPU device in use, empty for the processor
    QStringList found;   // every GPU device the server found, in its order
    bool known = false;  // the log said anything about devices at all

    static EngineDevice fromLog(const QString& log);
    // "Vulkan0 (graphics card)", "Processor (CPU)", or "" when not known.
    QString text() const;
};

}  // namespace sayvane
