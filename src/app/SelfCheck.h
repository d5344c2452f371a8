#pragma once

#include <QString>
#include <QStringList>

namespace sayvane {

struct PlatformServices;

// `sayvane --check`: what a user needs to know before the first dictation,
// one line per item, and whether dictation can work in this session.
class SelfCheck final {
public:
    struct Report {
        QStringList lines;
        // False also when the settings file could not be read (the check
        // then ends with exit status 1).
        bool canDictate = false;
    };

    // Looks at the configuration, the files, the sound server and the
    // platform services chosen for this session. Needs an application object.
    static Report run(const PlatformServices& platform);

    // "Sayvane 0.1.0 (build 1)", with "dev" and "–" for what is missing.
    static QString versionLine();
};

}  // namespace sayvane
