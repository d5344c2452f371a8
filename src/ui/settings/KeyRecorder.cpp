#include "ui/settings/KeyRecorder.h"

#include <utility>

namespace sayvane {

namespace {

constexpr int kCapsLock = 58, kNumLock = 69, kScrollLock = 70;

// Keys that type a character with no modifier but Shift: the letters, the
// digits, the punctuation and Space, on the main block and the keypad.
bool typesText(int code)
{
    return (code >= 2 && code <= 13) || (code >= 16 && code <= 27) || (code >= 30 && code <= 41)
        || (code >= 43 && code <= 53) || code == 55 || code == 57 || (code >= 71 && code <= 83) || code == 86
        || code == 98;
}

}  // namespace

void KeyRecorder::start()
{
    m_verdict = Verdict::recording;
    m_held.clear();
    m_modifiers = 0;
    m_modifierCode = 0;
    m_key = 0;
    m_severalModifiers = false;
    m_reason.clear();
}

void KeyRecorder::press(int code)
{
    if (m_verdict != Verdict::recording)
        return;
    if (code == KeyBinding::kEscape) {
        m_verdict = Verdict::cancelled;
        return;
    }
    if (m_held.contains(code))
        return;  // a repeat
    m_held << code;
    if (m_key != 0)
        return;  // what comes after the key is not part of it
    if (const unsigned modifier = KeyBinding::modifierOf(code)) {
        if (m_modifierCode != 0)
            m_severalModifiers = true;
        m_modifierCode = m_modifierCode ? m_modifierCode : code;
        m_modifiers |= modifier;
        return;
    }
    m_key = code;
}

void KeyRecorder::release(int code)
{
    if (m_verdict != Verdict::recording || !m_held.removeAll(code))
        return;
    if (m_held.isEmpty())
        decide();
}

QString KeyRecorder::shown() const
{
    if (m_verdict == Verdict::cancelled)
        return {};
    if (m_key != 0 || (m_modifierCode != 0 && !m_severalModifiers && m_held.isEmpty())) {
        if (const std::optional<KeyBinding> made = binding())
            return made->title();
    }
    QString text;
    const std::pair<unsigned, const char*> names[] = {{KeyBinding::ctrl, "Ctrl"},
                                                      {KeyBinding::alt, "Alt"},
                                                      {KeyBinding::shift, "Shift"},
                                                      {KeyBinding::super, "Super"}};
    for (const auto& [bit, name] : names)
        if (m_modifiers & bit)
            text += QString::fromLatin1(name) + QLatin1Char('+');
    if (m_key != 0)
        return text + KeyBinding::codeName(m_key);
    return text + QStringLiteral("…");
}

std::optional<KeyBinding> KeyRecorder::binding() const
{
    if (m_verdict == Verdict::refused || m_verdict == Verdict::cancelled)
        return std::nullopt;
    KeyBinding made;
    made.mode = mode;
    if (m_key != 0) {
        made.modifiers = m_modifiers & (KeyBinding::ctrl | KeyBinding::alt | KeyBinding::shift | KeyBinding::super);
        made.code = m_key;
    } else if (m_modifierCode != 0 && !m_severalModifiers) {
        made.code = m_modifierCode;
    } else {
        return std::nullopt;
    }
    // Only what the stored form can say.
    if (!KeyBinding::parse(made.text()))
        return std::nullopt;
    return made;
}

void KeyRecorder::decide()
{
    const std::optional<KeyBinding> made = binding();
    if (!made || m_key == kCapsLock || m_key == kNumLock || m_key == kScrollLock) {
        m_verdict = Verdict::refused;
        if (m_severalModifiers && m_key == 0)
            m_reason = tr("Modifiers together need another key, such as Ctrl+Alt+Space.");
        else if (KeyBinding::isButtonCode(m_key))
            m_reason = tr("The left and right mouse buttons cannot start dictation.");
        else
            m_reason = tr("This key cannot start dictation.");
        return;
    }
    m_verdict = Verdict::accepted;
    if ((made->modifiers & ~unsigned(KeyBinding::shift)) == 0 && typesText(made->code)) {
        m_verdict = Verdict::warned;
        m_reason = tr("%1 types text on its own, so it will not type as usual any more.").arg(made->title());
    } else if (isTaken && isTaken(*made)) {
        m_verdict = Verdict::warned;
        m_reason = tr("%1 is already taken by another program").arg(made->title());
    }
}

}  // namespace sayvane
