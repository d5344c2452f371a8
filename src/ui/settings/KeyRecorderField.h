#pragma once

#include "config/KeyBinding.h"
#include "ui/settings/KeyRecorder.h"

#include <QPushButton>

#include <functional>

class QLabel;

namespace sayvane {

// A button that shows a binding and, clicked, records a new one: it says
// "Press the key you want…", then the keys as they go down, and takes them
// once all are let go; Escape or leaving it cancels. A key that types text
// or that another program has taken is only taken after "Use it anyway"
// on the note below it (note()); one that cannot be a binding is refused
// there. The dictation keys stop working while it records.
class KeyRecorderField final : public QPushButton {
    Q_OBJECT

public:
    explicit KeyRecorderField(QWidget* parent = nullptr);

    void setBinding(const KeyBinding& binding);
    const KeyBinding& binding() const { return m_binding; }
    // Asked of a recorded binding: whether another program holds its keys.
    void setTakenCheck(std::function<bool(const KeyBinding&)> check) { m_recorder.isTaken = std::move(check); }
    // The line under the button with a warning or refusal, for the page to
    // place; hidden while there is none.
    QWidget* note() const { return m_note; }
    bool isRecording() const { return m_recording; }

    void startRecording();

signals:
    void recorded(const KeyBinding& binding);
    // Recording began or ended: the dictation keys are off meanwhile.
    void recordingChanged(bool recording);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void stopRecording();
    void settle();
    void showNote(const QString& text, bool offerAnyway);
    static int codeOf(Qt::MouseButton button);

    KeyRecorder m_recorder;
    KeyBinding m_binding;
    std::optional<KeyBinding> m_pending;
    bool m_recording = false;
    QWidget* m_note = nullptr;
    QLabel* m_noteText = nullptr;
    QPushButton* m_anyway = nullptr;
};

}  // namespace sayvane
