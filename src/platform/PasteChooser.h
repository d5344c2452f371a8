#pragma once

#include <QCoreApplication>

#include <memory>

namespace sayvane {

class InputInjector;
class ServiceChoice;
class TextTyper;
class SessionOffer;

// The paste chord, the focus and the modifier state: XTest in an X11
// session; under Wayland the chord senders the desktop allows, behind one
// ChordInjector.
class PasteChooser final {
    Q_DECLARE_TR_FUNCTIONS(PasteChooser)

public:
    // `clipboard`: whether the clipboard chosen can work here. Without one
    // nothing could be pasted, so no desktop is asked to allow remote
    // control for it.
    static std::shared_ptr<InputInjector> choose(const SessionOffer& offer, bool clipboard = true);
    // What types a text key by key: XTest in an X11 session with XTEST,
    // wtype where the compositor offers a virtual keyboard, else the
    // portal's remote-control session that `input` (from choose()) sends its
    // chord through; null elsewhere.
    static std::shared_ptr<TextTyper> typer(const SessionOffer& offer,
                                            const std::shared_ptr<InputInjector>& input = nullptr);

private:
    // The injector of a Wayland session: the chord senders that can work
    // here (all of them, or the one the choice names), the focus from the
    // compositor where it tells (else, with XWayland, that of X11 windows),
    // the modifiers from the keyboards. Null with the choice's reason set
    // when no sender can work.
    static std::shared_ptr<InputInjector> chordInjector(const SessionOffer& offer, ServiceChoice& choice,
                                                        bool clipboard);
};

}  // namespace sayvane
