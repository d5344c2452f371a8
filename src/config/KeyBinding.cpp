#include "config/KeyBinding.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace sayvane {

namespace {

struct NamedCode {
    int code;
    const char* name;
};

// clang-format off
constexpr NamedCode kNames[] = {
    {1, "Escape"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "Minus"},
    {13, "Equal"},
    {14, "Backspace"},
    {15, "Tab"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "LeftBracket"},
    {27, "RightBracket"},
    {28, "Enter"},
    {29, "LeftCtrl"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, "Semicolon"},
    {40, "Apostrophe"},
    {41, "Grave"},
    {42, "LeftShift"},
    {43, "Backslash"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, "Comma"},
    {52, "Period"},
    {53, "Slash"},
    {54, "RightShift"},
    {55, "KPMultiply"},
    {56, "LeftAlt"},
    {57, "Space"},
    {58, "CapsLock"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "NumLock"},
    {70, "ScrollLock"},
    {71, "KP7"},
    {72, "KP8"},
    {73, "KP9"},
    {74, "KPMinus"},
    {75, "KP4"},
    {76, "KP5"},
    {77, "KP6"},
    {78, "KPPlus"},
    {79, "KP1"},
    {80, "KP2"},
    {81, "KP3"},
    {82, "KP0"},
    {83, "KPDecimal"},
    {86, "Less"},
    {87, "F11"},
    {88, "F12"},
    {96, "KPEnter"},
    {97, "RightCtrl"},
    {98, "KPDivide"},
    {99, "Print"},
    {100, "RightAlt"},
    {102, "Home"},
    {103, "Up"},
    {104, "PageUp"},
    {105, "Left"},
    {106, "Right"},
    {107, "End"},
    {108, "Down"},
    {109, "PageDown"},
    {110, "Insert"},
    {111, "Delete"},
    {113, "Mute"},
    {114, "VolumeDown"},
    {115, "VolumeUp"},
    {119, "Pause"},
    {125, "LeftSuper"},
    {126, "RightSuper"},
    {127, "Menu"},
    {163, "NextSong"},
    {164, "PlayPause"},
    {165, "PreviousSong"},
    {166, "StopCD"},
    {183, "F13"},
    {184, "F14"},
    {185, "F15"},
    {186, "F16"},
    {187, "F17"},
    {188, "F18"},
    {189, "F19"},
    {190, "F20"},
    {191, "F21"},
    {192, "F22"},
    {193, "F23"},
    {194, "F24"},
    {274, "MiddleButton"},
    {275, "Button8"},
    {276, "Button9"},
    {277, "Button10"},
    {278, "Button11"},
    {279, "Button12"},
    {464, "Fn"},
};
// clang-format on

constexpr int kLeftCtrl = 29, kRightCtrl = 97, kLeftShift = 42, kRightShift = 54, kLeftAlt = 56, kRightAlt = 100,
              kLeftSuper = 125, kRightSuper = 126, kFn = 464;
constexpr int kButtonLeft = 0x110, kButtonRight = 0x111, kButtonMiddle = 0x112, kButtonLast = 0x117;
// Evdev's highest key code.
constexpr int kMaxCode = 0x2ff;

constexpr std::pair<KeyBinding::Modifier, const char*> kModifierNames[] = {
    {KeyBinding::ctrl, "Ctrl"},
    {KeyBinding::alt, "Alt"},
    {KeyBinding::shift, "Shift"},
    {KeyBinding::super, "Super"},
};

QString modeText(ActivationMode mode)
{
    return mode == ActivationMode::toggle ? QStringLiteral("toggle") : QStringLiteral("hold");
}

// "Ctrl+Alt+" of a combination's modifiers, "" for none.
QString modifierPrefix(unsigned modifiers)
{
    QString prefix;
    for (const auto& [bit, name] : kModifierNames)
        if (modifiers & bit)
            prefix += QString::fromLatin1(name) + QLatin1Char('+');
    return prefix;
}

}  // namespace

KeyBinding KeyBinding::fromChoice(HotkeyChoice choice, ActivationMode mode)
{
    int code = kRightAlt;
    switch (choice) {
    case HotkeyChoice::rightAlt:
        code = kRightAlt;
        break;
    case HotkeyChoice::rightSuper:
        code = kRightSuper;
        break;
    case HotkeyChoice::rightCtrl:
        code = kRightCtrl;
        break;
    case HotkeyChoice::fn:
        code = kFn;
        break;
    }
    return KeyBinding{0, code, mode};
}

std::optional<HotkeyChoice> KeyBinding::choice() const
{
    if (modifiers != 0)
        return std::nullopt;
    for (const HotkeyChoice candidate : allHotkeyChoices())
        if (fromChoice(candidate, mode).code == code)
            return candidate;
    return std::nullopt;
}

unsigned KeyBinding::modifierOf(int code)
{
    switch (code) {
    case kLeftCtrl:
    case kRightCtrl:
        return ctrl;
    case kLeftAlt:
    case kRightAlt:
        return alt;
    case kLeftShift:
    case kRightShift:
        return shift;
    case kLeftSuper:
    case kRightSuper:
        return super;
    case kFn:
        // Fn changes other keys like a modifier, but has no X modifier bit.
        return 0x100;
    default:
        return 0;
    }
}

bool KeyBinding::isButtonCode(int code) { return code >= kButtonLeft && code <= kButtonLast; }

int KeyBinding::xButtonOf(int code)
{
    switch (code) {
    case kButtonLeft:
        return 1;
    case kButtonMiddle:
        return 2;
    case kButtonRight:
        return 3;
    default:
        // BTN_SIDE, BTN_EXTRA, BTN_FORWARD, BTN_BACK, BTN_TASK: 8 to 12
        // (4 to 7 are the wheel's).
        return code > kButtonMiddle && code <= kButtonLast ? code - kButtonMiddle + 7 : 0;
    }
}

int KeyBinding::codeOfXButton(int button)
{
    for (int code = kButtonLeft; code <= kButtonLast; ++code)
        if (xButtonOf(code) == button)
            return code;
    return -1;
}

QString KeyBinding::codeName(int code)
{
    for (const NamedCode& named : kNames)
        if (named.code == code)
            return QString::fromLatin1(named.name);
    return QStringLiteral("Key%1").arg(code);
}

std::optional<int> KeyBinding::codeOfName(const QString& name)
{
    if (name.compare(QLatin1String("AltGr"), Qt::CaseInsensitive) == 0)
        return kRightAlt;
    for (const NamedCode& named : kNames)
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.code;
    if (name.startsWith(QLatin1String("Key"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int code = name.mid(3).toInt(&ok);
        if (ok && code > 0 && code <= kMaxCode && QString::number(code) == name.mid(3))
            return code;
    }
    return std::nullopt;
}

QString KeyBinding::keysText() const { return modifierPrefix(modifiers) + codeName(code); }

QString KeyBinding::text() const { return keysText() + QLatin1Char(':') + modeText(mode); }

QString KeyBinding::title() const
{
    auto tr = [](const char* text) { return QCoreApplication::translate("KeyBinding", text); };
    QString key;
    switch (code) {
    case kLeftCtrl:
        key = tr("Left Ctrl");
        break;
    case kRightCtrl:
        key = tr("Right Ctrl");
        break;
    case kLeftAlt:
        key = tr("Left Alt");
        break;
    case kRightAlt:
        key = tr("Right Alt");
        break;
    case kLeftShift:
        key = tr("Left Shift");
        break;
    case kRightShift:
        key = tr("Right Shift");
        break;
    case kLeftSuper:
        key = tr("Left Super");
        break;
    case kRightSuper:
        key = tr("Right Super");
        break;
    case kButtonMiddle:
        key = tr("Middle mouse button");
        break;
    default:
        if (isButtonCode(code))
            key = tr("Mouse button %1").arg(xButtonOf(code));
        else
            key = codeName(code);
    }
    return modifierPrefix(modifiers) + key;
}

std::optional<KeyBinding> KeyBinding::parse(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    const QString keys = colon < 0 ? trimmed : trimmed.left(colon).trimmed();
    KeyBinding binding;
    if (colon >= 0) {
        const QString mode = trimmed.mid(colon + 1).trimmed();
        if (mode == QLatin1String("toggle"))
            binding.mode = ActivationMode::toggle;
        else if (mode != QLatin1String("hold"))
            return std::nullopt;
    }
    const QStringList parts = keys.split(QLatin1Char('+'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        const auto named = std::find_if(std::begin(kModifierNames), std::end(kModifierNames), [&](const auto& entry) {
            return part.compare(QLatin1String(entry.second), Qt::CaseInsensitive) == 0;
        });
        if (named == std::end(kModifierNames) || (binding.modifiers & named->first))
            return std::nullopt;
        binding.modifiers |= named->first;
    }
    const std::optional<int> code = codeOfName(parts.last().trimmed());
    if (!code || *code == kEscape || *code == kButtonLeft || *code == kButtonRight)
        return std::nullopt;
    // A combination ends in a key that is not itself a modifier ("Ctrl+Alt"
    // is no binding), and Fn has no modifiers of its own.
    if (binding.modifiers != 0 && modifierOf(*code) != 0)
        return std::nullopt;
    binding.code = *code;
    return binding;
}

std::optional<QList<KeyBinding>> KeyBinding::parseList(const QString& text)
{
    QList<KeyBinding> list;
    if (text.trimmed().isEmpty())
        return list;
    for (const QString& entry : text.split(QLatin1Char(','))) {
        const std::optional<KeyBinding> binding = parse(entry);
        if (!binding || list.size() == kMaxBindings)
            return std::nullopt;
        for (const KeyBinding& earlier : list)
            if (earlier.sameKeys(*binding))
                return std::nullopt;
        list << *binding;
    }
    return list;
}

QString KeyBinding::listText(const QList<KeyBinding>& bindings)
{
    QStringList texts;
    for (const KeyBinding& binding : bindings)
        texts << binding.text();
    return texts.join(QLatin1String(", "));
}

}  // namespace sayvane
