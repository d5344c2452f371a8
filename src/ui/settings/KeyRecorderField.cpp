#include "ui/settings/KeyRecorderField.h"

#include "ui/settings/FormStyle.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

namespace sayvane {

namespace {

// X and XKB key codes are the evdev codes shifted by 8, on X11 and Wayland.
constexpr int kEvdevOffset = 8;

}  // namespace

KeyRecorderField::KeyRecorderField(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("keyRecorder"));
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!m_recording)
            startRecording();
    });

    m_note = new QWidget;
    m_note->setObjectName(QStringLiteral("keyRecorderNote"));
    auto* layout = new QHBoxLayout(m_note);
    layout->setContentsMargins(0, 0, 0, 0);
    m_noteText = FormStyle::footnote(QString(), m_note);
    m_noteText->setWordWrap(true);
    layout->addWidget(m_noteText, 1);
    m_anyway = new QPushButton(tr("Use it anyway"), m_note);
    m_anyway->setObjectName(QStringLiteral("keyRecorderAnyway"));
    m_anyway->setAutoDefault(false);
    layout->addWidget(m_anyway);
    connect(m_anyway, &QPushButton::clicked, this, [this] {
        if (!m_pending)
            return;
        const KeyBinding chosen = *m_pending;
        m_pending.reset();
        m_note->hide();
        setBinding(chosen);
        emit recorded(chosen);
    });
    m_note->hide();
    setBinding(m_binding);
}

void KeyRecorderField::setBinding(const KeyBinding& binding)
{
    m_binding = binding;
    if (!m_recording)
        setText(binding.code != 0 ? binding.title() : tr("Press to choose a key"));
}

void KeyRecorderField::startRecording()
{
    m_recorder.mode = m_binding.mode;
    m_recorder.start();
    m_pending.reset();
    m_note->hide();
    m_recording = true;
    setText(tr("Press the key you want…"));
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    emit recordingChanged(true);
}

void KeyRecorderField::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    setText(m_binding.code != 0 ? m_binding.title() : tr("Press to choose a key"));
    emit recordingChanged(false);
}

void KeyRecorderField::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        QPushButton::keyPressEvent(event);
        return;
    }
    m_recorder.press(int(event->nativeScanCode()) - kEvdevOffset);
    settle();
}

void KeyRecorderField::keyReleaseEvent(QKeyEvent* event)
{
    if (!m_recording) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    if (event->isAutoRepeat())
        return;
    m_recorder.release(int(event->nativeScanCode()) - kEvdevOffset);
    settle();
}

int KeyRecorderField::codeOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return KeyBinding::codeOfXButton(1);
    case Qt::MiddleButton:
        return KeyBinding::codeOfXButton(2);
    case Qt::RightButton:
        return KeyBinding::codeOfXButton(3);
    case Qt::BackButton:
        return KeyBinding::codeOfXButton(8);
    case Qt::ForwardButton:
        return KeyBinding::codeOfXButton(9);
    default:
        return -1;
    }
}

void KeyRecorderField::mousePressEvent(QMouseEvent* event)
{
    // A left click on the button while recording is not taken as a binding.
    if (!m_recording || event->button() == Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    if (const int code = codeOf(event->button()); code > 0)
        m_recorder.press(code);
    settle();
}

void KeyRecorderField::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_recording || event->button() == Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
        return;
    }
    if (const int code = codeOf(event->button()); code > 0)
        m_recorder.release(code);
    settle();
}

void KeyRecorderField::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    stopRecording();
}

void KeyRecorderField::settle()
{
    switch (m_recorder.verdict()) {
    case KeyRecorder::Verdict::recording:
        setText(m_recorder.shown());
        return;
    case KeyRecorder::Verdict::cancelled:
        stopRecording();
        return;
    case KeyRecorder::Verdict::refused:
        stopRecording();
        showNote(m_recorder.reason(), false);
        return;
    case KeyRecorder::Verdict::warned:
        m_pending = m_recorder.binding();
        stopRecording();
        showNote(m_recorder.reason(), true);
        return;
    case KeyRecorder::Verdict::accepted: {
        const KeyBinding chosen = *m_recorder.binding();
        m_recording = false;
        releaseKeyboard();
        setBinding(chosen);
        emit recordingChanged(false);
        emit recorded(chosen);
        return;
    }
    }
}

void KeyRecorderField::showNote(const QString& text, bool offerAnyway)
{
    m_noteText->setText(text);
    m_anyway->setVisible(offerAnyway);
    m_note->show();
}

}  // namespace sayvane
