#include "system/InputInjector.h"

#include <QSet>

namespace sayvane {

void InputInjector::sendChordThen(Chord chord, ChordSent sent)
{
    sendChord(chord);
    if (sent)
        sent(capabilities().sendChord);
}

QString InputInjector::chordAdvice() const
{
    return capabilities().sendChord ? QString() : backendInfo().unavailableReason;
}

QList<int> InputInjector::evdevCodesOf(Chord chord)
{
    constexpr int leftCtrl = 29, leftShift = 42, v = 47, insert = 110;
    switch (chord) {
    case Chord::ctrlV:
        return {leftCtrl, v};
    case Chord::ctrlShiftV:
        return {leftCtrl, leftShift, v};
    case Chord::shiftInsert:
        return {leftShift, insert};
    }
    return {};
}

InputInjector::Chord pasteChordFor(const QString& instanceName, const QString& className)
{
    // WM_CLASS instance and class names, compared without case.
    static const QSet<QString> primaryOnly = {
        QStringLiteral("xterm"), QStringLiteral("uxterm"),       QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),  QStringLiteral("rxvt-unicode"), QStringLiteral("urxvtc"),
    };
    static const QSet<QString> ctrlShiftV = {
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminology"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("yakuake"),
        QStringLiteral("eterm"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("org.gnome.ptyxis"),
        QStringLiteral("ghostty"),
        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("x-terminal-emulator"),
        // Wayland app ids, where they differ from the names above.
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("org.kde.yakuake"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("com.raggesilver.blackbox"),
        QStringLiteral("org.xfce.terminal"),
        QStringLiteral("org.codeberg.dnkl.foot"),
        QStringLiteral("foot-server"),
        QStringLiteral("contour"),
        QStringLiteral("rio"),
    };
    const QString instance = instanceName.toLower();
    const QString name = className.toLower();
    if (primaryOnly.contains(instance) || primaryOnly.contains(name))
        return InputInjector::Chord::shiftInsert;
    if (ctrlShiftV.contains(instance) || ctrlShiftV.contains(name))
        return InputInjector::Chord::ctrlShiftV;
    return InputInjector::Chord::ctrlV;
}

InputInjector::Chord pasteChordForAppId(const QString& appId) { return pasteChordFor(appId, appId); }

}  // namespace sayvane
