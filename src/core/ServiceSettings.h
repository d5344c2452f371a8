#pragma once

#include <QString>

namespace sayvane {

// Addresses of the outside services Sayvane talks to. Each has a built-in
// value and can be replaced through an environment variable, which is how the
// tests point everything at servers on the loopback interface:
//
//   SAYVANE_MODEL_REPOSITORY_URL  the whisper.cpp model repository
//   SAYVANE_OPENAI_BASE_URL       OpenAI's API
//   SAYVANE_GROQ_BASE_URL         Groq's OpenAI-compatible API
//   SAYVANE_UPDATE_HOST           the host serving /sayvane-version.json
//   SAYVANE_WEBSITE               the product's web site
namespace ServiceSettings {

inline constexpr const char* kOpenAIBaseURL = "https://api.openai.com/v1";
inline constexpr const char* kGroqBaseURL = "https://api.groq.com/openai/v1";

// With a trailing slash, e.g. "https://huggingface.co/ggerganov/whisper.cpp/".
QString modelRepositoryBaseURL();
QString openAIBaseURL();
QString groqBaseURL();
// Empty when this build has no update host: the update check then sends nothing.
QString updateHost();
// Empty when this build names no web site.
QString website();

}  // namespace ServiceSettings

}  // namespace sayvane
