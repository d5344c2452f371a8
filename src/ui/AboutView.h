#pragma once

#include "config/Config.h"

#include <QUrl>
#include <QWidget>

class QLabel;

namespace sayvane {

class ConfigStore;

// The content of the "About Sayvane" window: icon, name, version and build,
// a short description, the credits and the licence, and a link to
// whisper.cpp. The window takes its size from this view (340 wide).
class AboutView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 340;

    // Reads the version and build of this build (AppInfo).
    explicit AboutView(QWidget* parent = nullptr);
    // For a given version and build; empty means missing.
    AboutView(const QString& version, const QString& build, QWidget* parent = nullptr);

    // "Version X (Y)", with "dev" for a missing version and an en dash for a
    // missing build.
    static QString versionText(const QString& version, const QString& build);
    // The three-line description; its last line says where the audio goes.
    static QString descriptionText(TranscriptionProvider provider = TranscriptionProvider::local);
    // Keeps the description's privacy line on the service `store` holds.
    void followService(ConfigStore& store);
    // The whisper.cpp project page behind the link.
    static QUrl whisperCppUrl();

    // What a click on the link does.
    void openWhisperCppPage();

private:
    void build(const QString& version, const QString& build);

    QLabel* m_descriptionLabel = nullptr;
};

}  // namespace sayvane
