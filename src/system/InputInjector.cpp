#include "system/InputInjector.h"

#include <QSet>

namespace sayvane {

bool isTerminalWindowClass(const QString& instanceName, const QString& className)
{
    // WM_CLASS instance and class names of the common terminal emulators,
    // compared without case.
    static const QSet<QString> terminals = {
        QStringLiteral("xterm"),          QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"), QStringLiteral("gnome-terminal-server"),
        QStringLiteral("konsole"),        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),      QStringLiteral("foot"),
        QStringLiteral("footclient"),     QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("tilix"),          QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("xfce4-terminal"), QStringLiteral("terminator"),
        QStringLiteral("st"),             QStringLiteral("st-256color"),
        QStringLiteral("urxvt"),          QStringLiteral("rxvt"),
        QStringLiteral("rxvt-unicode"),   QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"),     QStringLiteral("qterminal"),
        QStringLiteral("terminology"),    QStringLiteral("sakura"),
        QStringLiteral("guake"),          QStringLiteral("tilda"),
        QStringLiteral("yakuake"),        QStringLiteral("eterm"),
        QStringLiteral("kgx"),            QStringLiteral("org.gnome.console"),
        QStringLiteral("org.gnome.ptyxis"), QStringLiteral("ghostty"),
        QStringLiteral("com.mitchellh.ghostty"), QStringLiteral("cool-retro-term"),
        QStringLiteral("deepin-terminal"), QStringLiteral("x-terminal-emulator"),
        // Wayland app ids, where they differ from the names above.
        QStringLiteral("org.gnome.terminal"), QStringLiteral("org.kde.konsole"),
        QStringLiteral("org.kde.yakuake"), QStringLiteral("io.elementary.terminal"),
        QStringLiteral("com.raggesilver.blackbox"), QStringLiteral("org.xfce.terminal"),
        QStringLiteral("org.codeberg.dnkl.foot"), QStringLiteral("foot-server"),
        QStringLiteral("contour"), QStringLiteral("rio"),
    };
    return terminals.contains(instanceName.toLower()) || terminals.contains(className.toLower());
}

bool isTerminalAppId(const QString& appId) { return isTerminalWindowClass(appId, appId); }

}  // namespace sayvane
