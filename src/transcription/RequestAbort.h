#pragma once

#include <functional>

#include <QString>

namespace sayvane {

// Ends a transcription request that is no longer wanted (the dictation it
// belongs to was discarded). Shared between the one who may abort and the
// request: the request installs what ends it, and abort() runs that once,
// or at once when the request installs it after the abort. Main thread only.
class RequestAbort final {
public:
    void abort();
    bool isAborted() const { return m_aborted; }
    // What ends the request; replaces the one before. An empty handler
    // means the request has ended by itself.
    void setHandler(std::function<void()> handler);

private:
    bool m_aborted = false;
    std::function<void()> m_handler;
};

}  // namespace sayvane
