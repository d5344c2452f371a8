#pragma once

#include "ui/settings/SettingsPage.h"

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace sayvane {

class KeyRecorderField;
class WindowServices;

// Dictation: the key and how it is used (hold or toggle), the language,
// custom words, filler-word removal, the English-only warning, the
// shortest hold (hold) or the automatic stop (toggle), the space after each
// dictation, the ready microphone and how long to keep listening after the
// release. A key that is AltGr in the keyboard layout gets a note
// suggesting another one.
class DictationPage final : public SettingsPage {
    Q_OBJECT

public:
    DictationPage(ConfigStore& store, WindowServices& services, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    // Tells which keys the key listener can see (asked once per key, here);
    // the others are not offered (the picker shows them disabled, with a
    // line saying why).
    void setKeyAvailability(const std::function<bool(HotkeyChoice)>& canSee);

    // "%.2fs" of the shortest hold: 0.3 gives "0.30s".
    static QString minHoldText(double seconds);
    // Whole minutes, "m ", the remaining whole seconds and "s": 90 gives
    // "1m 30s", 300 gives "5m 0s".
    static QString maxDictationText(double seconds);
    // The choices of "Keep listening after release", in seconds.
    static const QList<double>& keepListeningChoices();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showAltGrNote(HotkeyChoice choice);

    WindowServices& m_services;
    QComboBox* m_hotkey = nullptr;
    QWidget* m_fnGlobeTip = nullptr;
    QWidget* m_altGrNote = nullptr;
    // The key the note was last worked out for; the layout is asked again
    // when the key changes or the page is shown.
    std::optional<HotkeyChoice> m_altGrAskedFor;
    QButtonGroup* m_activation = nullptr;
    QLabel* m_activationHint = nullptr;
    QComboBox* m_language = nullptr;
    QPlainTextEdit* m_vocabulary = nullptr;
    QCheckBox* m_removeFillers = nullptr;
    QWidget* m_englishWarningRow = nullptr;
    QLabel* m_englishWarning = nullptr;
    QWidget* m_minHoldRow = nullptr;
    QSlider* m_minHold = nullptr;
    QLabel* m_minHoldValue = nullptr;
    QWidget* m_maxDictationRow = nullptr;
    QSlider* m_maxDictation = nullptr;
    QLabel* m_maxDictationValue = nullptr;
    QCheckBox* m_addSpace = nullptr;
    QCheckBox* m_showWords = nullptr;
    QLabel* m_fnUnavailable = nullptr;
    // Whether the key listener can see Fn (see setKeyAvailability).
    bool m_fnSeen = true;
    QCheckBox* m_keepMicrophoneReady = nullptr;
    QComboBox* m_keepListening = nullptr;
    QCheckBox* m_keepHistory = nullptr;
    QSpinBox* m_historyDays = nullptr;
    QSpinBox* m_historyEntries = nullptr;
    QSpinBox* m_keepRecordingsDays = nullptr;
    QCheckBox* m_typeText = nullptr;
    QCheckBox* m_typeWhenPasteFails = nullptr;
    QLineEdit* m_terminalApps = nullptr;

    void addTerminalPasteRow();
    void addCaptureRows();
    void addRecorderRows();
    KeyRecorderField* m_firstKey = nullptr;
    KeyRecorderField* m_secondKey = nullptr;
    QComboBox* m_secondMode = nullptr;
    QPushButton* m_secondClear = nullptr;
    QPushButton* m_changeInDesktop = nullptr;
    QLabel* m_keysReachApps = nullptr;
    // Whether the session's key listener grabs what it listens to (asked
    // once).
    bool m_keysGrabbed = true;
    void addHistoryRows();
};

}  // namespace sayvane
