#include "core/ServiceSettings.h"

namespace sayvane::ServiceSettings {

namespace {

QString valueOf(const char* variable, const char* builtIn)
{
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    return QString::fromUtf8(builtIn);
}

}  // namespace

QString modelRepositoryBaseURL()
{
    QString url = valueOf("SAYVANE_MODEL_REPOSITORY_URL", SAYVANE_DEFAULT_MODEL_REPOSITORY_URL);
    if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

QString openAIBaseURL() { return valueOf("SAYVANE_OPENAI_BASE_URL", kOpenAIBaseURL); }
QString groqBaseURL() { return valueOf("SAYVANE_GROQ_BASE_URL", kGroqBaseURL); }
QString updateHost() { return valueOf("SAYVANE_UPDATE_HOST", SAYVANE_DEFAULT_UPDATE_HOST); }
QString website() { return valueOf("SAYVANE_WEBSITE", SAYVANE_DEFAULT_WEBSITE); }

}  // namespace sayvane::ServiceSettings
