#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace sayvane {

struct Config;
struct PlatformServices;

// `sayvane --check`: what a user needs to know before the first dictation,
// one line per item, whether dictation can work in this session, and when it
// cannot, a "next:" line with what to do for each missing piece. Each line
// starts with a fixed English name ("keys:", "next:", ...) that scripts may
// read; the words after it are in the user's language.
class SelfCheck final {
    Q_DECLARE_TR_FUNCTIONS(SelfCheck)

public:
    struct Report {
        QStringList lines;
        // False also when the settings file could not be read, a value of it
        // was replaced, or a change to it could not be saved (the check then
        // ends with exit status 1).
        bool canDictate = false;
    };

    // Looks at the configuration, the files, the sound server and the
    // platform services chosen for this session. Needs an application object.
    static Report run(const PlatformServices& platform);

    // "Sayvane 0.1.0 (build 1)", with "dev" and "–" for what is missing.
    static QString versionLine();

private:
    // How long the shortcuts portal may take to answer the look at its
    // shortcuts.
    static constexpr int kPortalAnswerMs = 5000;
    // platform.describe(), the keys line with the desktop's triggers where
    // they come from the shortcuts portal.
    static QStringList describeWithTriggers(const PlatformServices& platform, const Config& config);
    // What became of the settings file.
    struct SettingsFile {
        bool unread = false;         // the defaults stand in for all of it
        QStringList replacedTitles;  // the settings whose values were replaced
        bool cannotSave = false;     // a change would not be kept
    };
    // What to do next, one line per missing piece, in the order to do it.
    static QStringList nextSteps(const Config& config, const SettingsFile& file, bool audioInput, bool keys,
                                 const QString& keysReason);
};

}  // namespace sayvane
