#pragma once

#include <QString>

#include <optional>

namespace sayvane {

// Whether the engine computes faster with flash attention on or off on this
// computer's processor, learnt by trying both: the warm-up after a model
// loads is timed for the setting it ran with, and once per server build,
// processor, model and thread count the other setting gets one launch of its
// own (while the engine is idle). The times are kept in the state folder
// beside the model timings, so each is measured once.
class FlashAttentionTrials final {
public:
    // What the times are kept for: the server executable (its path, size and
    // modification time, so a rebuilt server is tried again), the processor
    // (its model name and count, read from `cpuInfo`), the model's file name
    // and the thread count.
    static QString keyFor(const QString& executable, const QString& modelPath, int threads,
                          const QString& cpuInfo = QStringLiteral("/proc/cpuinfo"));

    // Keeps the warm-up time of a launch with flash attention `on` (or off).
    static void record(const QString& key, bool on, qint64 ms);
    // The time kept for that setting, if any.
    static std::optional<qint64> measured(const QString& key, bool on);

    // The setting an ordinary launch uses: the faster of the two once both
    // are measured (off when they tie), else the one measured, else off
    // (faster on most processors measured so far).
    static bool setting(const QString& key);
    // The setting not measured yet while the other is: the one a trial
    // launch tries. Nothing before any measurement and after both.
    static std::optional<bool> untried(const QString& key);
};

}  // namespace sayvane
