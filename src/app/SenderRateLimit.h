#pragma once

#include <QHash>
#include <QString>

namespace sayvane {

class Clock;

// How often each sender on the session bus may call Sayvane: a burst of
// kBurst calls, then kPerSecond. A program that floods Sayvane with calls
// gets refusals, which cost next to nothing, instead of holding up the
// dictation of the user (whose key bindings never come near the limit).
class SenderRateLimit final {
public:
    static constexpr int kBurst = 20;
    static constexpr int kPerSecond = 10;

    enum class Verdict {
        admitted,
        firstRefusal,  // refused, the first time since the sender last had its whole allowance
        refused,
    };

    explicit SenderRateLimit(Clock& clock) : m_clock(clock) {}

    // Whether a call from `sender` (its unique bus name) may go through now.
    Verdict admit(const QString& sender);

private:
    struct Bucket {
        double tokens = kBurst;
        qint64 atMs = 0;
        bool refusing = false;
    };

    Clock& m_clock;
    QHash<QString, Bucket> m_buckets;
};

}  // namespace sayvane
