#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sayvane {

// Reads a transcription answer sent as Server-Sent Events, in each of the
// forms servers stream in: OpenAI's "transcript.text.delta" events closed by
// "transcript.text.done", speaches' events of one segment each, and vLLM's
// chat-style chunks ({"choices": [{"delta": {"content": …}}]}) ended by a
// finish reason or "[DONE]".
namespace TranscriptStream {

struct Reading {
    QString text;                  // the text so far, or the final text once done
    bool done = false;             // the final event has arrived
    std::optional<QString> error;  // an error event's message
    int events = 0;                // events read
};

// Whether an answer is an event stream, by its content type or its start.
bool isEventStream(const QByteArray& contentType, const QByteArray& body);

// Reads every complete event of `body` (all of it when `whole`, as at the end
// of the answer, where the last event may lack its closing blank line).
Reading read(const QByteArray& body, bool whole);

}  // namespace TranscriptStream

}  // namespace sayvane
