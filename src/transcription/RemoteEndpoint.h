#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace sayvane {

// Where the requests for an OpenAI-compatible service go, worked out from the
// base URL the user typed. Servers are set up in different ways, and users
// paste whatever their server's documentation shows: a bare host, the API's
// "…/v1", the whole "…/v1/audio/transcriptions", or whisper.cpp's own
// "…/inference".
namespace RemoteEndpoint {

// The base URL to store: spaces and trailing slashes trimmed; a bare host
// gets the API's "/v1"; a pasted endpoint ("…/audio/transcriptions",
// "…/audio/translations", "…/models") gives the base it hangs under.
// whisper.cpp's "…/inference" stays as it is: it is an endpoint of its own.
// Text that is not an absolute URL with a host only loses its spaces.
QString normalizedBase(const QString& typed);

// Whether `base` (normalised or not) is whisper.cpp's inference endpoint.
bool isInferenceEndpoint(const QString& base);

// The endpoint a recording is posted to: the normalised base with
// "/audio/transcriptions" appended, or the inference endpoint itself.
// Nothing when the base is empty or not an absolute URL with a host.
std::optional<QUrl> transcriptionsURL(const QString& base);
// The service's list of models: the base with "/models" appended (for the
// inference endpoint, "/v1/models" at the server's root).
std::optional<QUrl> modelsURL(const QString& base);
// The server's health check, "/health" at the server's root.
std::optional<QUrl> healthURL(const QString& base);

}  // namespace RemoteEndpoint

}  // namespace sayvane
