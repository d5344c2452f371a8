#include "app/SenderRateLimit.h"

#include "core/Clock.h"

#include <algorithm>

namespace sayvane {

namespace {

// Beyond this many senders those with a full allowance are forgotten: they
// would start from a full one again anyway.
constexpr qsizetype kRemembered = 256;

}  // namespace

SenderRateLimit::Verdict SenderRateLimit::admit(const QString& sender)
{
    const qint64 now = m_clock.monotonicMs();
    if (m_buckets.size() >= kRemembered && !m_buckets.contains(sender)) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            const double refilled = it->tokens + double(now - it->atMs) * kPerSecond / 1000.0;
            it = refilled >= kBurst ? m_buckets.erase(it) : std::next(it);
        }
    }
    auto it = m_buckets.find(sender);
    if (it == m_buckets.end())
        it = m_buckets.insert(sender, Bucket{double(kBurst), now, false});
    Bucket& bucket = *it;
    bucket.tokens = std::min<double>(kBurst, bucket.tokens + double(now - bucket.atMs) * kPerSecond / 1000.0);
    bucket.atMs = now;
    // A flood ends when the sender has been quiet long enough to have its
    // whole allowance back.
    if (bucket.tokens >= kBurst)
        bucket.refusing = false;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return Verdict::admitted;
    }
    if (bucket.refusing)
        return Verdict::refused;
    bucket.refusing = true;
    return Verdict::firstRefusal;
}

}  // namespace sayvane
