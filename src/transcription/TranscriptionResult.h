#pragma once

#include "core/Error.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace sayvane {

// The outcome of one transcription: the cleaned text (possibly empty) or an
// error value.
class TranscriptionResult {
public:
    static TranscriptionResult success(QString text)
    {
        TranscriptionResult r;
        r.m_ok = true;
        r.m_text = std::move(text);
        return r;
    }
    static TranscriptionResult failure(Error error)
    {
        TranscriptionResult r;
        r.m_error = std::move(error);
        return r;
    }
    // A failure of the service itself: it could not be reached, failed with
    // a server error or ran out of time (or could not be asked at all, with
    // no address or key set). Another service may well answer.
    static TranscriptionResult outage(Error error)
    {
        TranscriptionResult r = failure(std::move(error));
        r.m_outage = true;
        return r;
    }

    // The text so far of an answer still arriving; more calls follow.
    static TranscriptionResult partial(QString textSoFar)
    {
        TranscriptionResult r = success(std::move(textSoFar));
        r.m_partial = true;
        return r;
    }

    bool isSuccess() const { return m_ok; }
    bool isPartial() const { return m_partial; }
    // The text of a success; empty for a failure.
    const QString& text() const { return m_text; }
    // The error of a failure; empty for a success.
    const Error& error() const { return m_error; }
    bool isOutage() const { return m_outage; }
    // How long the engine (the server, or the remote service) took to answer,
    // from the request sent to the answer read; nothing when no request went out.
    std::optional<qint64> engineMs() const { return m_engineMs; }
    void setEngineMs(qint64 ms) { m_engineMs = ms; }

private:
    TranscriptionResult() = default;

    bool m_ok = false;
    bool m_outage = false;
    bool m_partial = false;
    QString m_text;
    Error m_error;
    std::optional<qint64> m_engineMs;
};

// Called exactly once per request with its outcome, on the main thread;
// before that, an answer that streams may call it with partial results.
using TranscriptionCompletion = std::function<void(const TranscriptionResult&)>;

}  // namespace sayvane
