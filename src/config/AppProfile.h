#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sayvane {

// How dictation behaves in some applications, chosen by the focused
// window's class (X11 WM_CLASS instance or class name, or a Wayland app
// id). Where a member is left "as default", the general settings apply.
struct AppProfile {
    enum class Switch { asDefault, on, off };
    // What becomes of the text: pasted, put on the clipboard and left there
    // (no paste keys), or typed key by key.
    enum class Output { asDefault, paste, copyOnly, type };

    QString name;
    // Window classes and app ids, compared without case.
    QStringList windowClasses;
    // Every terminal emulator the paste knows, besides windowClasses.
    bool terminals = false;
    QString language;          // empty: as default
    QString customVocabulary;  // empty: as default
    // The replacement rules apply here.
    bool replacements = true;
    Switch cleanup = Switch::asDefault;
    QString cleanupPrompt;  // empty: as default
    Switch trailingSpace = Switch::asDefault;
    Output output = Output::asDefault;

    // The ready-made profile for terminals: no clean-up, no trailing space.
    static AppProfile terminalsProfile();

    bool operator==(const AppProfile& other) const = default;
};

QString rawValue(AppProfile::Switch value);
QString rawValue(AppProfile::Output value);
std::optional<AppProfile::Output> profileOutputFromRaw(const QString& raw);

}  // namespace sayvane
