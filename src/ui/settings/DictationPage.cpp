#include "ui/settings/DictationPage.h"

#include "core/PlatformTexts.h"
#include "core/RecentWindows.h"
#include "models/WhisperModel.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/KeyRecorderField.h"
#include "ui/settings/Languages.h"
#include "ui/settings/WindowServices.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sayvane {

using namespace FormWidgets;

namespace {

// Slider steps: the shortest hold in 0.05 s steps over 0…1 s, the dictation
// cap in 30 s steps over 60…300 s.
constexpr int kMinHoldStepsPerSecond = 20;
constexpr int kMinHoldMaxStep = 20;
constexpr int kMaxDictationStep = 30;
constexpr int kMaxDictationMinStep = 2;
constexpr int kMaxDictationMaxStep = 10;

// A row of `label`, a slider over `minStep`…`maxStep` and its value, which
// is kept wide enough for `widestValue` in this font so the slider keeps
// still. The row, slider and value are named `name` + "Row", "Slider" and
// "Value".
QWidget* sliderRow(const QString& label, const QString& name, int minStep, int maxStep, int pageStep,
                   const QString& widestValue, QSlider** sliderOut, QLabel** valueOut)
{
    QHBoxLayout* layout = nullptr;
    QWidget* row = hbox(nullptr, 8, &layout);
    row->setObjectName(name + QStringLiteral("Row"));
    auto* text = new QLabel(label, row);
    layout->addWidget(text);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(name + QStringLiteral("Slider"));
    slider->setAccessibleName(label);
    text->setBuddy(slider);
    slider->setRange(minStep, maxStep);
    slider->setSingleStep(1);
    slider->setPageStep(pageStep);
    layout->addWidget(slider, 1);
    QLabel* value = secondaryLabel(QString(), row);
    value->setObjectName(name + QStringLiteral("Value"));
    value->setFont(FormStyle::monospacedDigits(value->font()));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(widestValue));
    layout->addWidget(value);
    *sliderOut = slider;
    *valueOut = value;
    return row;
}

}  // namespace

DictationPage::DictationPage(ConfigStore& store, WindowServices& services, QWidget* parent)
    : SettingsPage(tr("Dictation"), store, parent), m_services(services)
{
    m_hotkey = new QComboBox;
    m_hotkey->setObjectName(QStringLiteral("hotkeyPicker"));
    for (HotkeyChoice choice : allHotkeyChoices())
        m_hotkey->addItem(title(choice), rawValue(choice));
    connect(m_hotkey, &QComboBox::activated, this, [this](int index) {
        const auto choice = allHotkeyChoices().value(index);
        write([choice](Config& c) {
            QList<KeyBinding> list = c.bindings();
            list.first() = KeyBinding::fromChoice(choice, list.first().mode);
            c.setBindings(list);
        });
    });
    addLabeledRow(tr("Dictation key"), m_hotkey);
    addRecorderRows();

    auto* tip = FormStyle::footnote(PlatformTexts::fnGlobeTip());
    tip->setObjectName(QStringLiteral("fnGlobeTip"));
    m_fnGlobeTip = addRow(tip);

    auto* altGr = FormStyle::footnote(
        tr("In your keyboard layout this key is AltGr, which types characters such as @ together with other "
           "keys. A hold that types a character starts no dictation; Right Ctrl or Right Super avoids the clash."));
    altGr->setObjectName(QStringLiteral("altGrNote"));
    m_altGrNote = addRow(altGr);
    m_fnUnavailable = FormStyle::footnote(PlatformTexts::fnNotSeen());
    m_fnUnavailable->setObjectName(QStringLiteral("fnUnavailable"));
    addRow(m_fnUnavailable);
    m_fnUnavailable->hide();

    QHBoxLayout* segments = nullptr;
    auto* segmentBox = hbox(nullptr, 0, &segments);
    segments->setContentsMargins(0, 0, 0, 0);
    m_activation = new QButtonGroup(this);
    m_activation->setExclusive(true);
    int id = 0;
    for (ActivationMode mode : allActivationModes()) {
        auto* segment = new QPushButton(title(mode), segmentBox);
        segment->setObjectName(QStringLiteral("activation:") + rawValue(mode));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        m_activation->addButton(segment, id++);
        segments->addWidget(segment);
    }
    connect(m_activation, &QButtonGroup::idClicked, this, [this](int index) {
        const auto mode = allActivationModes().value(index);
        write([mode](Config& c) {
            QList<KeyBinding> list = c.bindings();
            list.first().mode = mode;
            c.setBindings(list);
        });
    });
    for (QAbstractButton* segment : m_activation->buttons())
        segment->setAccessibleDescription(tr("Activation"));
    addLabeledRow(tr("Activation"), segmentBox);

    m_activationHint = FormStyle::footnote(QString());
    m_activationHint->setObjectName(QStringLiteral("activationHint"));
    addRow(m_activationHint);

    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("languagePicker"));
    for (const Language& language : Languages::all())
        m_language->addItem(language.name, language.code);
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QString code = m_language->itemData(index).toString();
        write([code](Config& c) { c.language = code; });
    });
    addLabeledRow(tr("Language"), m_language);

    auto* vocabularyBox = new QWidget;
    auto* vocabularyColumn = new QVBoxLayout(vocabularyBox);
    vocabularyColumn->setContentsMargins(0, 2, 0, 2);
    vocabularyColumn->setSpacing(4);
    m_vocabulary = new QPlainTextEdit(vocabularyBox);
    m_vocabulary->setObjectName(QStringLiteral("customVocabulary"));
    m_vocabulary->setPlaceholderText(tr("Custom words & names"));
    m_vocabulary->setAccessibleName(tr("Custom words & names"));
    m_vocabulary->setTabChangesFocus(true);
    m_vocabulary->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const auto fitVocabularyHeight = [this] {
        // Between 2 and 4 lines, growing with the text.
        const QFontMetrics metrics(m_vocabulary->font());
        const int lines = qBound(2, qCeil(m_vocabulary->document()->size().height()), 4);
        const int frame = m_vocabulary->frameWidth() * 2 + int(m_vocabulary->document()->documentMargin() * 2);
        m_vocabulary->setFixedHeight(lines * metrics.lineSpacing() + frame + 2);
    };
    connect(m_vocabulary->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            fitVocabularyHeight);
    fitVocabularyHeight();
    connect(m_vocabulary, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_vocabulary->toPlainText();
        write([text](Config& c) { c.customVocabulary = text; });
    });
    vocabularyColumn->addWidget(m_vocabulary);
    vocabularyColumn->addWidget(FormStyle::footnote(
        tr("Helps the engine spell these words: names and jargon, e.g. \u201COrvanel, Sayvane, VMX\u201D. "
           "Comma-separated."),
        vocabularyBox));
    addRow(vocabularyBox);

    m_removeFillers = settingSwitch(tr("Remove filler words (um, uh, erm)"), QStringLiteral("removeFillerWords"),
                                    &Config::removeFillerWords);
    addRow(m_removeFillers);

    m_englishWarningRow =
        FormStyle::warningRow(FormStyle::Symbol::exclamationTriangleFill, FormStyle::orange(), &m_englishWarning);
    m_englishWarningRow->setObjectName(QStringLiteral("englishOnlyWarningRow"));
    m_englishWarning->setObjectName(QStringLiteral("englishOnlyWarning"));
    addRow(m_englishWarningRow);

    // The shortest hold (hold mode) and the dictation cap (toggle mode).
    m_minHoldRow = sliderRow(tr("Ignore taps shorter than"), QStringLiteral("minHold"), 0, kMinHoldMaxStep, 2,
                             minHoldText(1.0), &m_minHold, &m_minHoldValue);
    connect(m_minHold, &QSlider::valueChanged, this, [this](int step) {
        const double seconds = double(step) / kMinHoldStepsPerSecond;
        write([seconds](Config& c) { c.minHoldSeconds = seconds; });
    });
    addRow(m_minHoldRow);

    m_maxDictationRow =
        sliderRow(tr("Auto-stop after"), QStringLiteral("maxDictation"), kMaxDictationMinStep, kMaxDictationMaxStep, 1,
                  maxDictationText(270.0), &m_maxDictation, &m_maxDictationValue);
    connect(m_maxDictation, &QSlider::valueChanged, this, [this](int step) {
        const double seconds = double(step) * kMaxDictationStep;
        write([seconds](Config& c) { c.maxDictationSeconds = seconds; });
    });
    addRow(m_maxDictationRow);

    m_addSpace = settingSwitch(tr("Add a space after each dictation"), QStringLiteral("addSpaceAfterDictation"),
                               &Config::addSpaceAfterDictation);
    addRow(m_addSpace);
    m_showWords = settingSwitch(tr("Show the words as they come"), QStringLiteral("showWordsAsTheyCome"),
                                &Config::showWordsAsTheyCome);
    m_showWords->setToolTip(tr("While you speak, the pill shows the last words of what has been transcribed so "
                               "far."));
    addRow(m_showWords);

    m_typeText =
        settingSwitch(tr("Type the text instead of pasting it"), QStringLiteral("typeText"), &Config::typeText);
    m_typeText->setToolTip(tr("For programs that refuse or mangle a paste. The clipboard is left alone."));
    addRow(m_typeText);
    m_typeWhenPasteFails = settingSwitch(tr("Type the text when pasting is not possible"),
                                         QStringLiteral("typeWhenPasteFails"), &Config::typeWhenPasteFails);
    addRow(m_typeWhenPasteFails);
    addTerminalPasteRow();

    addCaptureRows();
    addHistoryRows();
}

void DictationPage::addRecorderRows()
{
    m_keysGrabbed = m_services.grabsKeys();
    const auto recorder = [this](const QString& name) {
        auto* field = new KeyRecorderField;
        field->setObjectName(name);
        field->setTakenCheck([this](const KeyBinding& binding) { return m_services.bindingTaken(binding); });
        connect(field, &KeyRecorderField::recordingChanged, this,
                [this](bool recording) { m_services.pauseDictationKeys(recording); });
        return field;
    };
    m_firstKey = recorder(QStringLiteral("firstKeyRecorder"));
    connect(m_firstKey, &KeyRecorderField::recorded, this, [this](const KeyBinding& recorded) {
        write([recorded](Config& c) {
            QList<KeyBinding> list = c.bindings();
            KeyBinding first = recorded;
            first.mode = list.first().mode;
            list.first() = first;
            if (list.size() > 1 && list[1].sameKeys(first))
                list.removeAt(1);
            c.setBindings(list);
        });
    });
    QHBoxLayout* firstLayout = nullptr;
    QWidget* firstBox = hbox(nullptr, 6, &firstLayout);
    firstLayout->addWidget(m_firstKey, 1);
    // Where the desktop's shortcuts decide the keys, its own settings do.
    m_changeInDesktop = new QPushButton(tr("Change in System Settings"), firstBox);
    m_changeInDesktop->setObjectName(QStringLiteral("changeKeysInDesktop"));
    m_changeInDesktop->setAutoDefault(false);
    m_changeInDesktop->setToolTip(tr("The desktop's shortcuts start dictation here; their keys are set in its "
                                     "own settings."));
    connect(m_changeInDesktop, &QPushButton::clicked, this, [this] { m_services.changeKeysInDesktop(); });
    firstLayout->addWidget(m_changeInDesktop);
    m_changeInDesktop->setVisible(m_services.canChangeKeysInDesktop());
    addLabeledRow(tr("Or any key"), firstBox);
    addRow(m_firstKey->note());

    QHBoxLayout* secondLayout = nullptr;
    QWidget* secondBox = hbox(nullptr, 6, &secondLayout);
    m_secondKey = recorder(QStringLiteral("secondKeyRecorder"));
    secondLayout->addWidget(m_secondKey, 1);
    m_secondMode = new QComboBox(secondBox);
    m_secondMode->setObjectName(QStringLiteral("secondKeyMode"));
    m_secondMode->setAccessibleName(tr("Second key's activation"));
    for (ActivationMode mode : allActivationModes())
        m_secondMode->addItem(title(mode), rawValue(mode));
    secondLayout->addWidget(m_secondMode);
    m_secondClear = new QPushButton(tr("Remove"), secondBox);
    m_secondClear->setObjectName(QStringLiteral("secondKeyRemove"));
    m_secondClear->setAutoDefault(false);
    secondLayout->addWidget(m_secondClear);
    const auto writeSecond = [this](std::optional<KeyBinding> second) {
        write([second](Config& c) {
            QList<KeyBinding> list = c.bindings().mid(0, 1);
            if (second && !second->sameKeys(list.first()))
                list << *second;
            c.setBindings(list);
        });
    };
    connect(m_secondKey, &KeyRecorderField::recorded, this, [this, writeSecond](const KeyBinding& recorded) {
        KeyBinding second = recorded;
        second.mode = allActivationModes().value(m_secondMode->currentIndex());
        writeSecond(second);
    });
    connect(m_secondMode, &QComboBox::activated, this, [this, writeSecond](int index) {
        const QList<KeyBinding> list = m_store.config().bindings();
        if (list.size() < 2)
            return;
        KeyBinding second = list[1];
        second.mode = allActivationModes().value(index);
        writeSecond(second);
    });
    connect(m_secondClear, &QPushButton::clicked, this, [writeSecond] { writeSecond(std::nullopt); });
    addLabeledRow(tr("Second key"), secondBox);
    addRow(m_secondKey->note());

    m_keysReachApps = FormStyle::footnote(
        tr("Here a key that is not a modifier on its own also reaches the application you are typing in."));
    m_keysReachApps->setObjectName(QStringLiteral("keysReachApplications"));
    addRow(m_keysReachApps);
}

void DictationPage::addHistoryRows()
{
    m_keepHistory =
        settingSwitch(tr("Keep a history of dictations"), QStringLiteral("keepHistory"), &Config::keepHistory);
    addRow(m_keepHistory);
    const auto limitBox = [this](const QString& name, int maximum, const QString& suffix, qint64 Config::*setting) {
        auto* box = new QSpinBox;
        box->setObjectName(name);
        box->setRange(1, maximum);
        box->setSuffix(suffix);
        connect(box, &QSpinBox::valueChanged, this,
                [this, setting](int value) { write([value, setting](Config& c) { c.*setting = value; }); });
        return box;
    };
    m_historyDays = limitBox(QStringLiteral("historyMaxDays"), 3650, tr(" days"), &Config::historyMaxDays);
    m_historyDays->setAccessibleName(tr("Keep dictations for"));
    addLabeledRow(tr("Keep dictations for"), m_historyDays);
    m_historyEntries = limitBox(QStringLiteral("historyMaxEntries"), 1000000, QString(), &Config::historyMaxEntries);
    m_historyEntries->setAccessibleName(tr("Keep at most this many dictations"));
    addLabeledRow(tr("Keep at most"), m_historyEntries);

    // Off by default: a delivered recording is removed at once.
    m_keepRecordingsDays = new QSpinBox;
    m_keepRecordingsDays->setObjectName(QStringLiteral("keepRecordingsDays"));
    m_keepRecordingsDays->setRange(0, 3650);
    m_keepRecordingsDays->setSuffix(tr(" days"));
    m_keepRecordingsDays->setSpecialValueText(tr("Off"));
    m_keepRecordingsDays->setAccessibleName(tr("Keep recordings for"));
    m_keepRecordingsDays->setToolTip(
        tr("Recordings kept after their text is delivered can be transcribed again from the History window."));
    connect(m_keepRecordingsDays, &QSpinBox::valueChanged, this,
            [this](int value) { write([value](Config& c) { c.keepRecordingsDays = value; }); });
    addLabeledRow(tr("Keep recordings for"), m_keepRecordingsDays);
}

void DictationPage::setKeyAvailability(const std::function<bool(HotkeyChoice)>& canSee)
{
    auto* model = qobject_cast<QStandardItemModel*>(m_hotkey->model());
    const QList<HotkeyChoice>& choices = allHotkeyChoices();
    for (int i = 0; i < choices.size(); ++i) {
        const bool seen = !canSee || canSee(choices[i]);
        if (choices[i] == HotkeyChoice::fn)
            m_fnSeen = seen;
        if (QStandardItem* item = model ? model->item(i) : nullptr)
            item->setEnabled(seen);
    }
    refresh(m_store.config());
}

const QList<double>& DictationPage::keepListeningChoices()
{
    static const QList<double> choices{0.0, 0.25, 0.5};
    return choices;
}

void DictationPage::addCaptureRows()
{
    auto* readyBox = new QWidget;
    auto* readyColumn = new QVBoxLayout(readyBox);
    readyColumn->setContentsMargins(0, 2, 0, 2);
    readyColumn->setSpacing(2);
    m_keepMicrophoneReady = settingSwitch(tr("Keep the microphone ready"), QStringLiteral("keepMicrophoneReady"),
                                          &Config::keepMicrophoneReady, readyBox);
    readyColumn->addWidget(m_keepMicrophoneReady);
    auto* readyNote = FormStyle::footnote(
        tr("While this is on, the microphone stays open, so the first word you say with the key-press is kept "
           "whole."),
        readyBox);
    readyNote->setObjectName(QStringLiteral("keepMicrophoneReadyNote"));
    readyColumn->addWidget(readyNote);
    addRow(readyBox);

    m_keepListening = new QComboBox;
    m_keepListening->setObjectName(QStringLiteral("keepListeningPicker"));
    for (double seconds : keepListeningChoices())
        m_keepListening->addItem(seconds > 0 ? tr("%1 s").arg(seconds) : tr("Off"), seconds);
    connect(m_keepListening, &QComboBox::activated, this, [this](int index) {
        const double seconds = keepListeningChoices().value(index);
        write([seconds](Config& c) { c.keepListeningSeconds = seconds; });
    });
    addLabeledRow(tr("Keep listening after release"), m_keepListening);
}

void DictationPage::refresh(const Config& config)
{
    const QList<KeyBinding> bindings = config.bindings();
    {
        // Blank for a key of the recorder's that none of the choices is.
        const QSignalBlocker block(m_hotkey);
        m_hotkey->setCurrentIndex(bindings.first().choice() ? int(allHotkeyChoices().indexOf(config.hotkey)) : -1);
    }
    if (!m_firstKey->isRecording())
        m_firstKey->setBinding(bindings.first());
    const bool hasSecond = bindings.size() > 1;
    if (!m_secondKey->isRecording())
        m_secondKey->setBinding(hasSecond ? bindings[1] : KeyBinding{});
    {
        const QSignalBlocker block(m_secondMode);
        m_secondMode->setCurrentIndex(
            int(allActivationModes().indexOf(hasSecond ? bindings[1].mode : ActivationMode::toggle)));
    }
    m_secondClear->setEnabled(hasSecond);
    const bool reachesApps = std::any_of(bindings.cbegin(), bindings.cend(),
                                         [](const KeyBinding& binding) { return !binding.isModifierAlone(); });
    m_keysReachApps->setVisible(reachesApps && !m_keysGrabbed);
    // A key the listener cannot see is not offered; the line says why.
    m_fnGlobeTip->setVisible(config.hotkey == HotkeyChoice::fn && m_fnSeen);
    m_fnUnavailable->setVisible(!m_fnSeen);
    if (m_altGrAskedFor != config.hotkey)
        showAltGrNote(config.hotkey);

    const bool hold = config.activationMode == ActivationMode::hold;
    if (QAbstractButton* segment = m_activation->button(int(allActivationModes().indexOf(config.activationMode)))) {
        const QSignalBlocker block(m_activation);
        segment->setChecked(true);
    }
    m_activationHint->setText(hold ? tr("Keep the key held while you speak; release to insert the text.")
                                   : tr("Press once to start, speak as long as you like, press again to finish. "
                                        "Click \u2715 on the pill to discard."));

    {
        const QSignalBlocker block(m_language);
        m_language->setCurrentIndex(m_language->findData(config.language));
    }

    if (m_vocabulary->toPlainText() != config.customVocabulary) {
        const QSignalBlocker block(m_vocabulary);
        m_vocabulary->setPlainText(config.customVocabulary);
    }

    {
        const QSignalBlocker block(m_removeFillers);
        m_removeFillers->setChecked(config.removeFillerWords);
    }

    const bool mismatch = englishOnlyModelMismatch(config);
    m_englishWarningRow->setVisible(mismatch);
    if (mismatch)
        m_englishWarning->setText(englishOnlyModelWarning(config));

    m_minHoldRow->setVisible(hold);
    m_maxDictationRow->setVisible(!hold);
    {
        const QSignalBlocker block(m_minHold);
        m_minHold->setValue(int(std::lround(config.minHoldSeconds * kMinHoldStepsPerSecond)));
    }
    m_minHoldValue->setText(minHoldText(config.minHoldSeconds));
    {
        const QSignalBlocker block(m_maxDictation);
        m_maxDictation->setValue(int(std::lround(config.maxDictationSeconds / kMaxDictationStep)));
    }
    m_maxDictationValue->setText(maxDictationText(config.maxDictationSeconds));

    {
        const QSignalBlocker block(m_addSpace);
        m_addSpace->setChecked(config.addSpaceAfterDictation);
    }
    {
        const QSignalBlocker block(m_showWords);
        m_showWords->setChecked(config.showWordsAsTheyCome);
    }
    {
        const QSignalBlocker block(m_keepMicrophoneReady);
        m_keepMicrophoneReady->setChecked(config.keepMicrophoneReady);
    }
    if (m_terminalApps->text() != config.terminalPasteApps) {
        const QSignalBlocker block(m_terminalApps);
        m_terminalApps->setText(config.terminalPasteApps);
    }
    {
        const QSignalBlocker blockType(m_typeText);
        const QSignalBlocker blockFallback(m_typeWhenPasteFails);
        m_typeText->setChecked(config.typeText);
        m_typeWhenPasteFails->setChecked(config.typeWhenPasteFails);
        m_typeWhenPasteFails->setEnabled(!config.typeText);
    }
    {
        const QSignalBlocker blockSwitch(m_keepHistory);
        const QSignalBlocker blockDays(m_historyDays);
        const QSignalBlocker blockEntries(m_historyEntries);
        m_keepHistory->setChecked(config.keepHistory);
        m_historyDays->setValue(int(config.historyMaxDays));
        m_historyEntries->setValue(int(config.historyMaxEntries));
        m_historyDays->setEnabled(config.keepHistory);
        m_historyEntries->setEnabled(config.keepHistory);
    }
    {
        const QSignalBlocker block(m_keepRecordingsDays);
        m_keepRecordingsDays->setValue(int(config.keepRecordingsDays));
    }
    {
        // The nearest choice for a value set by hand in the file.
        qsizetype nearest = 0;
        const QList<double>& choices = keepListeningChoices();
        for (qsizetype i = 1; i < choices.size(); ++i) {
            if (std::fabs(choices[i] - config.keepListeningSeconds)
                < std::fabs(choices[nearest] - config.keepListeningSeconds))
                nearest = i;
        }
        const QSignalBlocker block(m_keepListening);
        m_keepListening->setCurrentIndex(int(nearest));
    }
}

void DictationPage::showAltGrNote(HotkeyChoice choice)
{
    m_altGrAskedFor = choice;
    m_altGrNote->setVisible(m_services.keyIsAltGr(choice));
}

void DictationPage::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    // The layout may have changed while the window was closed.
    showAltGrNote(m_store.config().hotkey);
    // The portal's shortcuts are bound a moment after the start.
    m_changeInDesktop->setVisible(m_services.canChangeKeysInDesktop());
}

QString DictationPage::minHoldText(double seconds) { return tr("%1s").arg(QString::asprintf("%.2f", seconds)); }

QString DictationPage::maxDictationText(double seconds)
{
    const qint64 minutes = qint64(seconds / 60.0);
    const qint64 rest = qint64(std::fmod(seconds, 60.0));
    return tr("%1m %2s").arg(minutes).arg(rest);
}

void DictationPage::addTerminalPasteRow()
{
    // For terminals the paste does not know by their app id or class: the
    // windows dictated into lately are offered.
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout();
    m_terminalApps = new QLineEdit(box);
    m_terminalApps->setObjectName(QStringLiteral("terminalPasteApps"));
    m_terminalApps->setPlaceholderText(tr("App ids or window classes, comma-separated"));
    m_terminalApps->setAccessibleName(tr("Use the terminal paste keys for"));
    connect(m_terminalApps, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.terminalPasteApps = text; }); });
    line->addWidget(m_terminalApps, 1);
    auto* recent = new QToolButton(box);
    recent->setObjectName(QStringLiteral("terminalPasteRecent"));
    recent->setText(tr("Recent"));
    recent->setAccessibleName(tr("Add a window dictated into lately"));
    recent->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(recent);
    recent->setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const QStringList windows = RecentWindows::all();
        if (windows.isEmpty())
            menu->addAction(tr("No window dictated into yet"))->setEnabled(false);
        for (const QString& window : windows) {
            menu->addAction(window, this, [this, window] {
                QStringList apps = m_terminalApps->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
                for (QString& app : apps)
                    app = app.trimmed();
                if (apps.contains(window, Qt::CaseInsensitive))
                    return;
                apps << window;
                const QString text = apps.join(QStringLiteral(", "));
                m_terminalApps->setText(text);
                write([text](Config& c) { c.terminalPasteApps = text; });
            });
        }
    });
    line->addWidget(recent);
    column->addLayout(line);
    column->addWidget(FormStyle::footnote(
        tr("Terminals paste with Ctrl+Shift+V. Sayvane knows the common ones; add others here by the app id or "
           "window class it saw."),
        box));
    addLabeledRow(tr("Use the terminal paste keys for"), box);
}

}  // namespace sayvane
