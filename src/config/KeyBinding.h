#pragma once

#include "config/Config.h"

#include <QList>
#include <QString>

#include <optional>

namespace sayvane {

// What starts a dictation: a modifier key alone (right Alt, left Ctrl, …),
// any other key with or without modifiers (F13, Pause, Ctrl+Space, Super+D)
// or a mouse button (middle, side buttons), held to talk or pressed to
// start and again to stop. Keys and buttons are Linux evdev codes (KEY_* and
// BTN_* of <linux/input-event-codes.h>); the modifiers of a combination are
// side-less (either Ctrl counts as Ctrl).
//
// Its text form, as stored: the modifiers, the key, the mode —
// "RightAlt:hold", "Ctrl+Space:toggle", "Button8:hold", "Ctrl+Alt+Key183:toggle"
// for a key without a name; a list joins bindings with ", ".
struct KeyBinding {
    enum Modifier : unsigned { ctrl = 1, alt = 2, shift = 4, super = 8 };

    unsigned modifiers = 0;
    int code = 0;
    ActivationMode mode = ActivationMode::hold;

    static constexpr int kMaxBindings = 2;
    static constexpr int kEscape = 1;

    // The dictation keys of earlier versions, as bindings.
    static KeyBinding fromChoice(HotkeyChoice choice, ActivationMode mode);
    // The earlier versions' key and mode that mean this binding, where there
    // is one.
    std::optional<HotkeyChoice> choice() const;

    // A modifier key pressed on its own (no other modifiers).
    bool isModifierAlone() const { return modifiers == 0 && modifierOf(code) != 0; }
    bool isButton() const { return isButtonCode(code); }

    // "Ctrl+Space", "RightAlt", "Button8" (without the mode).
    QString keysText() const;
    // keysText() and the mode: "Ctrl+Space:toggle".
    QString text() const;
    // What Settings and the menu show: "Ctrl+Space", "Right Alt", "Mouse button 8".
    QString title() const;
    // A text form; nullopt for anything else (an unknown name, Escape, a
    // modifier as the key of a combination, a left or right click, an
    // unknown mode). A form without a mode is held.
    static std::optional<KeyBinding> parse(const QString& text);
    // A list as stored. nullopt when an entry is not a binding, the same keys
    // come twice or there are more than kMaxBindings; an empty text is an
    // empty list.
    static std::optional<QList<KeyBinding>> parseList(const QString& text);
    static QString listText(const QList<KeyBinding>& bindings);

    // The side-less modifier of a modifier key's code, 0 for other codes.
    static unsigned modifierOf(int code);
    static bool isButtonCode(int code);
    // The name of a key or button in the text form ("Space", "F13",
    // "LeftCtrl", "Button8"); "Key<code>" for keys without one.
    static QString codeName(int code);
    static std::optional<int> codeOfName(const QString& name);
    // X's number of a mouse button's evdev code (BTN_MIDDLE is 2, BTN_SIDE
    // 8, …) and back; 0 / -1 where there is none.
    static int xButtonOf(int code);
    static int codeOfXButton(int button);

    bool sameKeys(const KeyBinding& other) const { return modifiers == other.modifiers && code == other.code; }
    bool operator==(const KeyBinding& other) const = default;
};

}  // namespace sayvane
