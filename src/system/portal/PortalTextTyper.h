#pragma once

#include "system/TextTyper.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sayvane::portal {

class RemoteDesktopChordSender;

// Types through the RemoteDesktop portal session the paste chord uses (KDE,
// GNOME): each character as its key symbol pressed and released, so the
// symbol carries its own case (no Shift is sent); line feeds as Return, tabs
// as Tab. The desktop turns a symbol into a key of the keymap in use and
// drops, without a word, one that no key has: KWin and mutter take
// neither Latin-1 symbols beyond ASCII nor Unicode ones (0x01000000 + code
// point) on a US layout. So only printable ASCII, line breaks and tabs are
// typed; a text with any other character is refused whole before a key
// goes out (nothing typed: the caller pastes it instead), rather than
// typed with holes. Between characters typing stops when a key is held or
// the focused window has changed since the start, and says how many
// characters went out.
class PortalTextTyper final : public QObject, public TextTyper {
    Q_DECLARE_TR_FUNCTIONS(PortalTextTyper)

public:
    // What is looked at between characters; either may be left empty.
    struct Watch {
        std::function<std::optional<QString>()> focusedWindow;
        std::function<std::optional<bool>()> keyHeld;
    };

    // `keepAlive` owns `session` (the injector whose chord goes through it).
    PortalTextTyper(RemoteDesktopChordSender* session, std::shared_ptr<void> keepAlive, Watch watch = {});

    // The key symbol a character is typed with: 0 for one that is skipped
    // (a carriage return: the line feed makes the line break), nothing for
    // one that cannot be typed.
    static std::optional<quint32> keysymOf(char32_t character);

    BackendInfo backendInfo() const override;
    void type(const QString& text, Done done) override;

private:
    void typeNext(const std::shared_ptr<Typing>& typing);

    QPointer<RemoteDesktopChordSender> m_session;
    std::shared_ptr<void> m_keepAlive;
    Watch m_watch;
};

}  // namespace sayvane::portal
