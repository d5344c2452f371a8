#include "transcription/RequestAbort.h"

#include <utility>

namespace sayvane {

void RequestAbort::abort()
{
    if (m_aborted)
        return;
    m_aborted = true;
    if (auto handler = std::exchange(m_handler, {}))
        handler();
}

void RequestAbort::setHandler(std::function<void()> handler)
{
    if (m_aborted) {
        if (handler)
            handler();
        return;
    }
    m_handler = std::move(handler);
}

}  // namespace sayvane
