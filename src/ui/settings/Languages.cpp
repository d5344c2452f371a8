#include "ui/settings/Languages.h"

namespace sayvane::Languages {

const QList<Language>& all()
{
    static const QList<Language> languages = {
        {QStringLiteral("auto"), QStringLiteral("Auto-detect")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("zh"), QStringLiteral("Chinese (中文)")},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("ta"), QStringLiteral("Tamil (தமிழ்)")},
        {QStringLiteral("hi"), QStringLiteral("Hindi (हिन्दी)")},
        {QStringLiteral("ja"), QStringLiteral("Japanese (日本語)")},
        {QStringLiteral("ko"), QStringLiteral("Korean (한국어)")},
        {QStringLiteral("th"), QStringLiteral("Thai (ไทย)")},
        {QStringLiteral("vi"), QStringLiteral("Vietnamese")},
        {QStringLiteral("tl"), QStringLiteral("Filipino")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("ar"), QStringLiteral("Arabic (العربية)")},
        {QStringLiteral("tr"), QStringLiteral("Turkish")},
        {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("bn"), QStringLiteral("Bengali (বাংলা)")},
        {QStringLiteral("ur"), QStringLiteral("Urdu (اردو)")},
        {QStringLiteral("te"), QStringLiteral("Telugu (తెలుగు)")},
        {QStringLiteral("ml"), QStringLiteral("Malayalam (മലയാളം)")},
        {QStringLiteral("kn"), QStringLiteral("Kannada (ಕನ್ನಡ)")},
        {QStringLiteral("pa"), QStringLiteral("Punjabi (ਪੰਜਾਬੀ)")},
    };
    return languages;
}

}  // namespace sayvane::Languages
