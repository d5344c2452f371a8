#include "ui/settings/Languages.h"

#include <QCoreApplication>

namespace sayvane::Languages {

const QList<Language>& all()
{
    static const QList<Language> languages = {
        {QStringLiteral("auto"), QCoreApplication::translate("Languages", "Auto-detect")},
        {QStringLiteral("en"), QCoreApplication::translate("Languages", "English")},
        {QStringLiteral("zh"), QCoreApplication::translate("Languages", "Chinese (中文)")},
        {QStringLiteral("ms"), QCoreApplication::translate("Languages", "Bahasa Melayu")},
        {QStringLiteral("id"), QCoreApplication::translate("Languages", "Bahasa Indonesia")},
        {QStringLiteral("ta"), QCoreApplication::translate("Languages", "Tamil (தமிழ்)")},
        {QStringLiteral("hi"), QCoreApplication::translate("Languages", "Hindi (हिन्दी)")},
        {QStringLiteral("ja"), QCoreApplication::translate("Languages", "Japanese (日本語)")},
        {QStringLiteral("ko"), QCoreApplication::translate("Languages", "Korean (한국어)")},
        {QStringLiteral("th"), QCoreApplication::translate("Languages", "Thai (ไทย)")},
        {QStringLiteral("vi"), QCoreApplication::translate("Languages", "Vietnamese")},
        {QStringLiteral("tl"), QCoreApplication::translate("Languages", "Filipino")},
        {QStringLiteral("es"), QCoreApplication::translate("Languages", "Spanish")},
        {QStringLiteral("fr"), QCoreApplication::translate("Languages", "French")},
        {QStringLiteral("de"), QCoreApplication::translate("Languages", "German")},
        {QStringLiteral("it"), QCoreApplication::translate("Languages", "Italian")},
        {QStringLiteral("pt"), QCoreApplication::translate("Languages", "Portuguese")},
        {QStringLiteral("nl"), QCoreApplication::translate("Languages", "Dutch")},
        {QStringLiteral("ru"), QCoreApplication::translate("Languages", "Russian")},
        {QStringLiteral("ar"), QCoreApplication::translate("Languages", "Arabic (العربية)")},
        {QStringLiteral("tr"), QCoreApplication::translate("Languages", "Turkish")},
        {QStringLiteral("pl"), QCoreApplication::translate("Languages", "Polish")},
        {QStringLiteral("sv"), QCoreApplication::translate("Languages", "Swedish")},
        {QStringLiteral("bn"), QCoreApplication::translate("Languages", "Bengali (বাংলা)")},
        {QStringLiteral("ur"), QCoreApplication::translate("Languages", "Urdu (اردو)")},
        {QStringLiteral("te"), QCoreApplication::translate("Languages", "Telugu (తెలుగు)")},
        {QStringLiteral("ml"), QCoreApplication::translate("Languages", "Malayalam (മലയാളം)")},
        {QStringLiteral("kn"), QCoreApplication::translate("Languages", "Kannada (ಕನ್ನಡ)")},
        {QStringLiteral("pa"), QCoreApplication::translate("Languages", "Punjabi (ਪੰਜਾਬੀ)")},
    };
    return languages;
}

}  // namespace sayvane::Languages
