#include "app/ProfileChooser.h"

#include "system/InputInjector.h"

namespace sayvane {

const AppProfile* ProfileChooser::chooseFor(const QList<AppProfile>& profiles, const QString& windowClass)
{
    if (windowClass.trimmed().isEmpty())
        return nullptr;
    const qsizetype slash = windowClass.indexOf(QLatin1Char('/'));
    const QString instance = slash < 0 ? windowClass : windowClass.left(slash);
    const QString className = slash < 0 ? windowClass : windowClass.mid(slash + 1);
    for (const AppProfile& profile : profiles) {
        for (const QString& name : profile.windowClasses)
            if (!name.trimmed().isEmpty()
                && (name.trimmed().compare(instance, Qt::CaseInsensitive) == 0
                    || name.trimmed().compare(className, Qt::CaseInsensitive) == 0
                    || name.trimmed().compare(windowClass, Qt::CaseInsensitive) == 0))
                return &profile;
        if (profile.terminals && pasteChordFor(instance, className) != InputInjector::Chord::ctrlV)
            return &profile;
    }
    return nullptr;
}

Config ProfileChooser::applied(const Config& config, const AppProfile* profile)
{
    if (!profile)
        return config;
    Config c = config;
    if (!profile->language.isEmpty())
        c.language = profile->language;
    if (!profile->customVocabulary.isEmpty())
        c.customVocabulary = profile->customVocabulary;
    if (!profile->replacements) {
        c.replacements.clear();
        c.spokenPunctuation = false;
    }
    if (profile->cleanup != AppProfile::Switch::asDefault)
        c.cleanupEnabled = profile->cleanup == AppProfile::Switch::on;
    if (!profile->cleanupPrompt.isEmpty())
        c.cleanupPrompt = profile->cleanupPrompt;
    if (profile->trailingSpace != AppProfile::Switch::asDefault)
        c.addSpaceAfterDictation = profile->trailingSpace == AppProfile::Switch::on;
    return c;
}

Config ProfileChooser::forWindow(const Config& config, const QString& windowClass)
{
    return applied(config, chooseFor(config.profiles, windowClass));
}

TextInjector::Delivery ProfileChooser::delivery(const AppProfile* profile)
{
    switch (profile ? profile->output : AppProfile::Output::asDefault) {
    case AppProfile::Output::paste:
        return TextInjector::Delivery::paste;
    case AppProfile::Output::copyOnly:
        return TextInjector::Delivery::copyOnly;
    case AppProfile::Output::type:
        return TextInjector::Delivery::type;
    case AppProfile::Output::asDefault:
        break;
    }
    return TextInjector::Delivery::asChosen;
}

}  // namespace sayvane
