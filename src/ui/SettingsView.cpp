#include "ui/SettingsView.h"

#include "config/ConfigStore.h"
#include "core/PlatformTexts.h"
#include "models/ModelDownloader.h"
#include "models/UpdateChecker.h"
#include "system/PermissionFixer.h"
#include "transcription/WhisperEngine.h"
#include "ui/settings/AutostartEntry.h"
#include "ui/settings/FormSection.h"
#include "ui/settings/FormStyle.h"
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
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSlider>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace sayvane {

namespace {

constexpr int kSymbolSize = 18;

// Slider steps: the shortest hold in 0.05 s steps over 0…1 s, the dictation
// cap in 30 s steps over 60…300 s.
constexpr int kMinHoldStepsPerSecond = 20;
constexpr int kMinHoldMaxStep = 20;
constexpr int kMaxDictationStep = 30;
constexpr int kMaxDictationMinStep = 2;
constexpr int kMaxDictationMaxStep = 10;

struct IdleOption {
    const char* title;
    qint64 minutes;
};
constexpr IdleOption kIdleOptions[] = {
    {"Never", 0}, {"5 minutes", 5}, {"15 minutes", 15}, {"30 minutes", 30}, {"1 hour", 60},
};

QWidget* hbox(QWidget* parent, int spacing = -1, QHBoxLayout** layoutOut = nullptr)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    if (layoutOut)
        *layoutOut = layout;
    return widget;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, bool prominent = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    if (prominent)
        FormStyle::makeProminent(b);
    return b;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    FormStyle::setSecondary(label);
    return label;
}

// Sets a line edit's text only when it differs, so a field being typed in
// keeps its cursor and selection.
void setTextIfDifferent(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}

}  // namespace

struct SettingsView::PermissionRow {
    QWidget* widget = nullptr;
    QLabel* icon = nullptr;
    QLabel* detail = nullptr;
    QWidget* actions = nullptr;
    QHBoxLayout* actionsLayout = nullptr;

    void show(bool granted, const QString& detailText)
    {
        icon->setPixmap(FormStyle::symbol(granted ? FormStyle::Symbol::checkmarkCircleFill
                                                  : FormStyle::Symbol::exclamationCircleFill,
                                          granted ? FormStyle::green() : FormStyle::orange(), kSymbolSize));
        icon->setProperty("granted", granted);
        detail->setText(detailText);
        actions->setVisible(!granted);
    }
};

struct SettingsView::ModelRow {
    WhisperModel model;
    QWidget* widget = nullptr;
    QLabel* error = nullptr;
    QWidget* progressBox = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* percent = nullptr;
    QPushButton* download = nullptr;
    QWidget* inUse = nullptr;
    QPushButton* use = nullptr;
};

SettingsView::SettingsView(ConfigStore& store, WhisperEngine& engine, ModelDownloader& downloader, Clock& clock,
                           WindowServices* services, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_engine(engine),
      m_downloader(downloader),
      m_services(services ? *services : WindowServices::system()),
      m_launchAtLogin(AutostartEntry::isEnabled()),
      m_micStatus(m_services.microphoneStatus()),
      m_axTrusted(m_services.accessibilityTrusted()),
      m_inputDeviceName(m_services.defaultInputDeviceName()),
      m_microphoneRow(std::make_unique<PermissionRow>()),
      m_accessibilityRow(std::make_unique<PermissionRow>())
{
    build();

    connect(&m_store, &ConfigStore::changed, this, [this] { refresh(); });
    connect(&m_engine, &WhisperEngine::stateChanged, this, [this] { refreshEngine(); });
    connect(&m_downloader, &ModelDownloader::progressChanged, this, [this] { refreshModels(m_store.config()); });
    connect(&m_downloader, &ModelDownloader::errorsChanged, this, [this] { refreshModels(m_store.config()); });

    m_permissionTicker = clock.createTimer();
    m_permissionTicker->setCallback([this] { refreshPermissions(); });
    m_permissionTicker->start(std::chrono::seconds(2));

    refresh();
}

SettingsView::~SettingsView() = default;

QSize SettingsView::sizeHint() const
{
    const int scrollBar = m_scroll ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    int height = kMinimumHeight;
    if (m_scroll && m_scroll->widget())
        height = qBound(kMinimumHeight, m_scroll->widget()->sizeHint().height(), 760);
    return QSize(kContentWidth + scrollBar, height);
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Custom models are listed afresh each time the form is put on screen,
    // and only then.
    m_extraModels = refreshExtraModels();
    rebuildCustomModelRows();
    refreshPermissions();
}

// ---------------------------------------------------------------- building

void SettingsView::build()
{
    setMinimumSize(kContentWidth, kMinimumHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsForm"));
    content->setFixedWidth(kContentWidth);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(18);

    layout->addWidget(permissionsSection());
    layout->addWidget(dictationSection());
    layout->addWidget(providerSection());
    layout->addWidget(modelSection());
    layout->addWidget(engineSection());
    layout->addWidget(generalSection());
    layout->addStretch(1);

    m_scroll->setWidget(content);
}

QWidget* SettingsView::permissionRow(PermissionRow& row, const QString& objectName, const QString& name)
{
    QHBoxLayout* layout = nullptr;
    row.widget = hbox(nullptr, 8, &layout);
    row.widget->setObjectName(objectName);

    row.icon = new QLabel(row.widget);
    row.icon->setObjectName(QStringLiteral("icon"));
    row.icon->setFixedSize(kSymbolSize, kSymbolSize);
    layout->addWidget(row.icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(new QLabel(name, row.widget));
    row.detail = FormStyle::footnote(QString(), row.widget);
    row.detail->setObjectName(QStringLiteral("detail"));
    column->addWidget(row.detail);
    layout->addLayout(column, 1);

    row.actions = hbox(row.widget, 4, &row.actionsLayout);
    row.actionsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row.actions, 0, Qt::AlignVCenter);
    return row.widget;
}

QWidget* SettingsView::permissionsSection()
{
    auto* section = new FormSection(QStringLiteral("Permissions"));
    m_permissionsSection = section;

    section->addRow(permissionRow(*m_microphoneRow, QStringLiteral("microphoneRow"), QStringLiteral("Microphone")));
    m_enableMicrophone = button(QStringLiteral("Enable\u2026"), QStringLiteral("enableMicrophone"),
                                m_microphoneRow->actions, true);
    m_openMicrophoneSettings = button(QStringLiteral("Open Settings"), QStringLiteral("openMicrophoneSettings"),
                                      m_microphoneRow->actions);
    m_fixMicrophone = button(QStringLiteral("Fix Microphone"), QStringLiteral("fixMicrophone"),
                             m_microphoneRow->actions, true);
    for (QPushButton* b : {m_enableMicrophone, m_openMicrophoneSettings, m_fixMicrophone}) {
        b->setFont(FormStyle::callout());
        m_microphoneRow->actionsLayout->addWidget(b);
    }
    connect(m_enableMicrophone, &QPushButton::clicked, this, [this] { m_services.requestMicrophone(); });
    connect(m_openMicrophoneSettings, &QPushButton::clicked, this,
            [this] { m_services.openSystemSettings(PermissionFixer::kMicrophonePane); });
    connect(m_fixMicrophone, &QPushButton::clicked, this,
            [this] { m_services.resetAndRelaunch(PermissionFixer::kMicrophone); });

    section->addRow(
        permissionRow(*m_accessibilityRow, QStringLiteral("accessibilityRow"), QStringLiteral("Accessibility")));
    auto* enableAx = button(QStringLiteral("Enable\u2026"), QStringLiteral("enableAccessibility"),
                            m_accessibilityRow->actions, true);
    auto* openAx = button(QStringLiteral("Open Settings"), QStringLiteral("openAccessibilitySettings"),
                          m_accessibilityRow->actions);
    auto* fixAx = button(QStringLiteral("Fix Accessibility"), QStringLiteral("fixAccessibility"),
                         m_accessibilityRow->actions);
    for (QPushButton* b : {enableAx, openAx, fixAx}) {
        // Three buttons share the row with the detail text: a size smaller.
        b->setFont(FormStyle::callout());
        m_accessibilityRow->actionsLayout->addWidget(b);
    }
    connect(enableAx, &QPushButton::clicked, this, [this] {
        m_services.promptAccessibility();
        refreshPermissions();
    });
    connect(openAx, &QPushButton::clicked, this,
            [this] { m_services.openSystemSettings(PermissionFixer::kAccessibilityPane); });
    connect(fixAx, &QPushButton::clicked, this,
            [this] { m_services.resetAndRelaunch(PermissionFixer::kAccessibility); });

    m_inputDevice = secondaryLabel(QString(), nullptr);
    m_inputDevice->setObjectName(QStringLiteral("inputDevice"));
    section->addLabeledRow(QStringLiteral("Input device"), m_inputDevice);

    section->footerLabel()->setObjectName(QStringLiteral("permissionsFooter"));
    return section;
}

QWidget* SettingsView::dictationSection()
{
    auto* section = new FormSection(QStringLiteral("Dictation"));

    m_hotkey = new QComboBox;
    m_hotkey->setObjectName(QStringLiteral("hotkeyPicker"));
    for (HotkeyChoice choice : allHotkeyChoices())
        m_hotkey->addItem(title(choice), rawValue(choice));
    connect(m_hotkey, &QComboBox::activated, this, [this](int index) {
        const auto choice = allHotkeyChoices().value(index);
        write([choice](Config& c) { c.hotkey = choice; });
    });
    section->addLabeledRow(QStringLiteral("Dictation key"), m_hotkey);

    auto* tip = FormStyle::footnote(PlatformTexts::fnGlobeTip());
    tip->setObjectName(QStringLiteral("fnGlobeTip"));
    m_fnGlobeTip = section->addRow(tip);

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
        write([mode](Config& c) { c.activationMode = mode; });
    });
    section->addLabeledRow(QStringLiteral("Activation"), segmentBox);

    m_activationHint = FormStyle::footnote(QString());
    m_activationHint->setObjectName(QStringLiteral("activationHint"));
    section->addRow(m_activationHint);

    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("languagePicker"));
    for (const Language& language : Languages::all())
        m_language->addItem(language.name, language.code);
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QString code = m_language->itemData(index).toString();
        write([code](Config& c) { c.language = code; });
    });
    section->addLabeledRow(QStringLiteral("Language"), m_language);

    auto* vocabularyBox = new QWidget;
    auto* vocabularyColumn = new QVBoxLayout(vocabularyBox);
    vocabularyColumn->setContentsMargins(0, 2, 0, 2);
    vocabularyColumn->setSpacing(4);
    m_vocabulary = new QPlainTextEdit(vocabularyBox);
    m_vocabulary->setObjectName(QStringLiteral("customVocabulary"));
    m_vocabulary->setPlaceholderText(QStringLiteral("Custom words & names"));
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
        QStringLiteral("Names and jargon Whisper should recognize, e.g. \u201COrvanel, Sayvane, VMX\u201D. "
                       "Comma-separated."),
        vocabularyBox));
    section->addRow(vocabularyBox);

    m_removeFillers = new QCheckBox(QStringLiteral("Remove filler words (um, uh, erm)"));
    m_removeFillers->setObjectName(QStringLiteral("removeFillerWords"));
    connect(m_removeFillers, &QCheckBox::toggled, this,
            [this](bool on) { write([on](Config& c) { c.removeFillerWords = on; }); });
    section->addRow(m_removeFillers);

    QHBoxLayout* warningLayout = nullptr;
    m_englishWarningRow = hbox(nullptr, 6, &warningLayout);
    m_englishWarningRow->setObjectName(QStringLiteral("englishOnlyWarningRow"));
    auto* warningIcon = new QLabel(m_englishWarningRow);
    warningIcon->setPixmap(FormStyle::symbol(FormStyle::Symbol::exclamationTriangleFill, FormStyle::orange(), 13));
    warningLayout->addWidget(warningIcon, 0, Qt::AlignTop);
    m_englishWarning = new QLabel(m_englishWarningRow);
    m_englishWarning->setObjectName(QStringLiteral("englishOnlyWarning"));
    m_englishWarning->setFont(FormStyle::caption());
    m_englishWarning->setWordWrap(true);
    FormStyle::setTextColor(m_englishWarning, FormStyle::orange());
    warningLayout->addWidget(m_englishWarning, 1);
    section->addRow(m_englishWarningRow);

    // The shortest hold (hold mode) and the dictation cap (toggle mode).
    QHBoxLayout* holdLayout = nullptr;
    m_minHoldRow = hbox(nullptr, 8, &holdLayout);
    m_minHoldRow->setObjectName(QStringLiteral("minHoldRow"));
    holdLayout->addWidget(new QLabel(QStringLiteral("Ignore taps shorter than"), m_minHoldRow));
    m_minHold = new QSlider(Qt::Horizontal, m_minHoldRow);
    m_minHold->setObjectName(QStringLiteral("minHoldSlider"));
    m_minHold->setRange(0, kMinHoldMaxStep);
    m_minHold->setSingleStep(1);
    m_minHold->setPageStep(2);
    holdLayout->addWidget(m_minHold, 1);
    m_minHoldValue = secondaryLabel(QString(), m_minHoldRow);
    m_minHoldValue->setObjectName(QStringLiteral("minHoldValue"));
    m_minHoldValue->setFont(FormStyle::monospacedDigits(m_minHoldValue->font()));
    m_minHoldValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_minHoldValue->setFixedWidth(48);
    holdLayout->addWidget(m_minHoldValue);
    connect(m_minHold, &QSlider::valueChanged, this, [this](int step) {
        const double seconds = double(step) / kMinHoldStepsPerSecond;
        write([seconds](Config& c) { c.minHoldSeconds = seconds; });
    });
    section->addRow(m_minHoldRow);

    QHBoxLayout* capLayout = nullptr;
    m_maxDictationRow = hbox(nullptr, 8, &capLayout);
    m_maxDictationRow->setObjectName(QStringLiteral("maxDictationRow"));
    capLayout->addWidget(new QLabel(QStringLiteral("Auto-stop after"), m_maxDictationRow));
    m_maxDictation = new QSlider(Qt::Horizontal, m_maxDictationRow);
    m_maxDictation->setObjectName(QStringLiteral("maxDictationSlider"));
    m_maxDictation->setRange(kMaxDictationMinStep, kMaxDictationMaxStep);
    m_maxDictation->setSingleStep(1);
    m_maxDictation->setPageStep(1);
    capLayout->addWidget(m_maxDictation, 1);
    m_maxDictationValue = secondaryLabel(QString(), m_maxDictationRow);
    m_maxDictationValue->setObjectName(QStringLiteral("maxDictationValue"));
    m_maxDictationValue->setFont(FormStyle::monospacedDigits(m_maxDictationValue->font()));
    m_maxDictationValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_maxDictationValue->setFixedWidth(58);
    capLayout->addWidget(m_maxDictationValue);
    connect(m_maxDictation, &QSlider::valueChanged, this, [this](int step) {
        const double seconds = double(step) * kMaxDictationStep;
        write([seconds](Config& c) { c.maxDictationSeconds = seconds; });
    });
    section->addRow(m_maxDictationRow);

    return section;
}

QWidget* SettingsView::providerSection()
{
    auto* section = new FormSection(QStringLiteral("Transcription"));
    m_providerSection = section;

    m_provider = new QComboBox;
    m_provider->setObjectName(QStringLiteral("servicePicker"));
    for (TranscriptionProvider provider : allTranscriptionProviders())
        m_provider->addItem(title(provider), rawValue(provider));
    connect(m_provider, &QComboBox::activated, this, [this](int index) {
        const auto provider = allTranscriptionProviders().value(index);
        write([provider](Config& c) { c.provider = provider; });
    });
    section->addLabeledRow(QStringLiteral("Service"), m_provider);

    const auto field = [](const QString& objectName) {
        auto* edit = new QLineEdit;
        edit->setObjectName(objectName);
        edit->setMinimumWidth(260);
        return edit;
    };

    // The key is masked; it edits the entry of the chosen service only.
    m_apiKey = field(QStringLiteral("apiKey"));
    m_apiKey->setEchoMode(QLineEdit::Password);
    m_apiKey->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    connect(m_apiKey, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([text](Config& c) { c.apiKeys.insert(rawValue(c.provider), text); });
    });
    m_apiKeyRow = section->addLabeledRow(QStringLiteral("API key"), m_apiKey);
    m_apiKeyRow->setObjectName(QStringLiteral("apiKeyRow"));

    m_apiModel = field(QStringLiteral("apiModel"));
    connect(m_apiModel, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.apiModelOverride = text; }); });
    m_apiModelRow = section->addLabeledRow(QStringLiteral("Model"), m_apiModel);
    m_apiModelRow->setObjectName(QStringLiteral("apiModelRow"));

    m_baseURL = field(QStringLiteral("baseURL"));
    m_baseURL->setPlaceholderText(baseURLPlaceholder());
    connect(m_baseURL, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.customBaseURL = text; }); });
    m_baseURLRow = section->addLabeledRow(QStringLiteral("Base URL"), m_baseURL);
    m_baseURLRow->setObjectName(QStringLiteral("baseURLRow"));

    section->footerLabel()->setObjectName(QStringLiteral("transcriptionFooter"));
    return section;
}

QWidget* SettingsView::inUseLabel(QWidget* parent)
{
    QHBoxLayout* layout = nullptr;
    auto* box = hbox(parent, 4, &layout);
    box->setObjectName(QStringLiteral("inUse"));
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(box);
    icon->setPixmap(FormStyle::symbol(FormStyle::Symbol::checkmarkCircleFill, FormStyle::green(), 14));
    layout->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("In use"), box);
    FormStyle::setTextColor(text, FormStyle::green());
    layout->addWidget(text);
    return box;
}

QWidget* SettingsView::modelRow(const WhisperModel& model)
{
    auto* row = new ModelRow;
    row->model = model;
    QHBoxLayout* layout = nullptr;
    row->widget = hbox(nullptr, 8, &layout);
    row->widget->setObjectName(QStringLiteral("model:") + model.fileName);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLabel(model.title, row->widget));
    column->addWidget(FormStyle::footnote(model.detail + QStringLiteral(" \u00B7 ") + sizeLabel(model.sizeMB),
                                          row->widget));
    row->error = new QLabel(row->widget);
    row->error->setObjectName(QStringLiteral("error"));
    row->error->setFont(FormStyle::caption());
    row->error->setWordWrap(true);
    FormStyle::setTextColor(row->error, FormStyle::red());
    column->addWidget(row->error);
    layout->addLayout(column, 1);

    QHBoxLayout* progressLayout = nullptr;
    row->progressBox = hbox(row->widget, 8, &progressLayout);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    row->bar = new QProgressBar(row->progressBox);
    row->bar->setObjectName(QStringLiteral("progress"));
    row->bar->setRange(0, 1000);
    row->bar->setTextVisible(false);
    row->bar->setFixedSize(90, 8);
    progressLayout->addWidget(row->bar);
    row->percent = secondaryLabel(QString(), row->progressBox);
    row->percent->setObjectName(QStringLiteral("percent"));
    row->percent->setFont(FormStyle::monospacedDigits(FormStyle::caption()));
    row->percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->percent->setFixedWidth(34);
    progressLayout->addWidget(row->percent);
    layout->addWidget(row->progressBox, 0, Qt::AlignVCenter);

    row->download = button(QStringLiteral("Download"), QStringLiteral("download"), row->widget);
    connect(row->download, &QPushButton::clicked, this, [this, model] { m_downloader.download(model); });
    layout->addWidget(row->download, 0, Qt::AlignVCenter);

    row->inUse = inUseLabel(row->widget);
    layout->addWidget(row->inUse, 0, Qt::AlignVCenter);

    row->use = button(QStringLiteral("Use"), QStringLiteral("use"), row->widget);
    connect(row->use, &QPushButton::clicked, this, [this, model] {
        const QString path = model.path();
        write([path](Config& c) { c.modelPath = path; });
    });
    layout->addWidget(row->use, 0, Qt::AlignVCenter);

    m_modelRows.append(row);
    return row->widget;
}

void SettingsView::rebuildCustomModelRows()
{
    while (QLayoutItem* item = m_customLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
    for (const QString& name : m_extraModels) {
        QHBoxLayout* layout = nullptr;
        auto* row = hbox(m_customRows, 8, &layout);
        row->setObjectName(QStringLiteral("custom:") + name);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(new QLabel(name, row));
        column->addWidget(FormStyle::footnote(QStringLiteral("Custom model"), row));
        layout->addLayout(column, 1);
        layout->addWidget(inUseLabel(row), 0, Qt::AlignVCenter);
        auto* use = button(QStringLiteral("Use"), QStringLiteral("use"), row);
        const QString path = WhisperModel::pathFor(name);
        connect(use, &QPushButton::clicked, this, [this, path] { write([path](Config& c) { c.modelPath = path; }); });
        layout->addWidget(use, 0, Qt::AlignVCenter);
        m_customLayout->addWidget(row);
        row->show();
    }
    m_customRows->setVisible(!m_extraModels.isEmpty());
    refreshModels(m_store.config());
}

QWidget* SettingsView::modelSection()
{
    auto* section = new FormSection(QStringLiteral("Model"));
    section->setObjectName(QStringLiteral("modelSection"));
    m_modelSection = section;

    for (const WhisperModel& model : WhisperModel::catalog())
        section->addRow(modelRow(model));

    m_customRows = new QWidget;
    m_customRows->setObjectName(QStringLiteral("customModels"));
    m_customLayout = new QVBoxLayout(m_customRows);
    m_customLayout->setContentsMargins(0, 0, 0, 0);
    m_customLayout->setSpacing(6);
    section->addRow(m_customRows);
    m_customRows->hide();

    QHBoxLayout* linksLayout = nullptr;
    auto* links = hbox(nullptr, 8, &linksLayout);
    auto* openFolder = button(QStringLiteral("Open Models Folder"), QStringLiteral("openModelsFolder"), links);
    openFolder->setFont(FormStyle::caption());
    connect(openFolder, &QPushButton::clicked, this, [this] { m_services.openModelsFolder(); });
    linksLayout->addWidget(openFolder);
    linksLayout->addStretch(1);
    auto* browse = new QLabel(links);
    browse->setObjectName(QStringLiteral("browseModels"));
    browse->setFont(FormStyle::caption());
    browse->setTextFormat(Qt::RichText);
    browse->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    browse->setOpenExternalLinks(false);
    browse->setText(QStringLiteral("<a href=\"%1\">Browse all models\u2026</a>")
                        .arg(modelRepositoryListingURL().toString().toHtmlEscaped()));
    // Only the listing address we made is opened, whatever the link says.
    connect(browse, &QLabel::linkActivated, this, [this] { m_services.openUrl(modelRepositoryListingURL()); });
    linksLayout->addWidget(browse);
    section->addRow(links);

    section->setFooter(QStringLiteral(
        "Models marked (English) are English-only. Drop any ggml .bin file into the models folder to use it."));
    return section;
}

QWidget* SettingsView::engineSection()
{
    auto* section = new FormSection(QStringLiteral("Engine"));
    section->setObjectName(QStringLiteral("engineSection"));
    m_engineSection = section;

    QHBoxLayout* statusLayout = nullptr;
    auto* status = hbox(nullptr, 6, &statusLayout);
    statusLayout->addWidget(new QLabel(QStringLiteral("Status"), status), 0, Qt::AlignVCenter);
    statusLayout->addStretch(1);
    m_engineDot = new QLabel(status);
    m_engineDot->setObjectName(QStringLiteral("engineDot"));
    m_engineDot->setFixedSize(8, 8);
    statusLayout->addWidget(m_engineDot, 0, Qt::AlignVCenter);
    m_engineStatus = secondaryLabel(QString(), status);
    m_engineStatus->setObjectName(QStringLiteral("engineStatus"));
    m_engineStatus->setWordWrap(true);
    m_engineStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_engineStatus->setMaximumWidth(320);
    m_engineStatus->setMaximumHeight(QFontMetrics(m_engineStatus->font()).lineSpacing() * 2 + 2);
    statusLayout->addWidget(m_engineStatus, 0, Qt::AlignVCenter);
    section->addRow(status);

    m_idleUnload = new QComboBox;
    m_idleUnload->setObjectName(QStringLiteral("idleUnloadPicker"));
    for (const IdleOption& option : kIdleOptions)
        m_idleUnload->addItem(QString::fromUtf8(option.title), option.minutes);
    connect(m_idleUnload, &QComboBox::activated, this, [this](int index) {
        const qint64 minutes = m_idleUnload->itemData(index).toLongLong();
        write([minutes](Config& c) { c.idleUnloadMinutes = minutes; });
    });
    section->addLabeledRow(QStringLiteral("Free memory when idle for"), m_idleUnload);

    m_serverPort = new QLineEdit;
    m_serverPort->setObjectName(QStringLiteral("serverPort"));
    m_serverPort->setFixedWidth(90);
    m_serverPort->setAlignment(Qt::AlignRight);
    connect(m_serverPort, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const qint64 port = text.toLongLong(&ok);
        if (ok)
            write([port](Config& c) { c.serverPort = port; });
    });
    // Text that does not parse leaves the value alone; show it again once the
    // field is left.
    connect(m_serverPort, &QLineEdit::editingFinished, this,
            [this] { setTextIfDifferent(m_serverPort, QString::number(m_store.config().serverPort)); });
    section->addLabeledRow(QStringLiteral("Server port"), m_serverPort);

    m_serverPath = new QLineEdit;
    m_serverPath->setObjectName(QStringLiteral("whisperServerPath"));
    m_serverPath->setFont(FormStyle::callout());
    m_serverPath->setPlaceholderText(QStringLiteral("Auto (bundled engine)"));
    m_serverPath->setMinimumWidth(240);
    connect(m_serverPath, &QLineEdit::textEdited, this,
            [this](const QString& text) { write([text](Config& c) { c.whisperServerPath = text; }); });
    section->addLabeledRow(QStringLiteral("whisper-server path"), m_serverPath);

    auto* restart = button(QStringLiteral("Restart Engine"), QStringLiteral("restartEngine"), nullptr);
    connect(restart, &QPushButton::clicked, this, [this] {
        m_engine.stop();
        m_engine.start();
    });
    QHBoxLayout* restartLayout = nullptr;
    auto* restartRow = hbox(nullptr, -1, &restartLayout);
    restart->setParent(restartRow);
    restartLayout->addWidget(restart);
    restartLayout->addStretch(1);
    section->addRow(restartRow);
    return section;
}

QWidget* SettingsView::generalSection()
{
    auto* section = new FormSection(QStringLiteral("General"));

    m_soundCues = new QCheckBox(QStringLiteral("Play sound cues when recording starts/stops"));
    m_soundCues->setObjectName(QStringLiteral("playSoundCues"));
    connect(m_soundCues, &QCheckBox::toggled, this,
            [this](bool on) { write([on](Config& c) { c.playSoundCues = on; }); });
    section->addRow(m_soundCues);

    m_launchAtLoginSwitch = new QCheckBox(QStringLiteral("Launch at login"));
    m_launchAtLoginSwitch->setObjectName(QStringLiteral("launchAtLogin"));
    connect(m_launchAtLoginSwitch, &QCheckBox::toggled, this, [this](bool on) { setLaunchAtLogin(on); });
    section->addRow(m_launchAtLoginSwitch);

    m_checkForUpdates = new QCheckBox(QStringLiteral("Check for updates automatically"));
    m_checkForUpdates->setObjectName(QStringLiteral("checkForUpdates"));
    connect(m_checkForUpdates, &QCheckBox::toggled, this,
            [this](bool on) { write([on](Config& c) { c.checkForUpdates = on; }); });
    section->addRow(m_checkForUpdates);

    section->setFooter(updatesFooter());
    section->footerLabel()->setObjectName(QStringLiteral("updatesFooter"));
    return section;
}

// ---------------------------------------------------------------- writing

template <typename Change>
void SettingsView::write(Change change)
{
    Config config = m_store.config();
    change(config);
    m_store.setConfig(config);
}

void SettingsView::setLaunchAtLogin(bool enabled)
{
    m_launchAtLogin = enabled;
    const bool ok = enabled ? AutostartEntry::enable() : AutostartEntry::disable();
    if (!ok) {
        // The switch returns to what the desktop will really do.
        m_launchAtLogin = AutostartEntry::isEnabled();
        const QSignalBlocker block(m_launchAtLoginSwitch);
        m_launchAtLoginSwitch->setChecked(m_launchAtLogin);
    }
}

// ---------------------------------------------------------------- drawing

void SettingsView::refreshPermissions()
{
    m_micStatus = m_services.microphoneStatus();
    m_axTrusted = m_services.accessibilityTrusted();
    m_inputDeviceName = m_services.defaultInputDeviceName();
    refreshPermissionRows();
}

void SettingsView::refresh()
{
    const Config& config = m_store.config();
    refreshPermissionRows();
    refreshDictation(config);
    refreshProvider(config);
    refreshModels(config);
    refreshEngine();
    refreshGeneral(config);
}

void SettingsView::refreshPermissionRows()
{
    using Status = Permissions::MicrophoneStatus;
    const bool micGranted = m_micStatus == Status::authorized;
    QString micDetail;
    switch (m_micStatus) {
    case Status::notDetermined: micDetail = QStringLiteral("Not requested yet \u2014 click Enable"); break;
    case Status::restricted: micDetail = QStringLiteral("Restricted by a management profile"); break;
    case Status::denied: micDetail = QStringLiteral("Denied or stuck \u2014 use Reset & Relaunch"); break;
    case Status::authorized: micDetail = QStringLiteral("Granted"); break;
    default: micDetail = QStringLiteral("Unknown"); break;
    }
    m_microphoneRow->show(micGranted, micDetail);
    const bool notAsked = m_micStatus == Status::notDetermined;
    const bool refused = m_micStatus == Status::restricted || m_micStatus == Status::denied;
    m_enableMicrophone->setVisible(notAsked);
    m_openMicrophoneSettings->setVisible(refused);
    m_fixMicrophone->setVisible(refused);
    m_microphoneRow->actions->setVisible(!micGranted && (notAsked || refused));

    m_accessibilityRow->show(m_axTrusted, m_axTrusted ? QStringLiteral("Granted")
                                                      : QStringLiteral("Needed for the dictation key and text insertion"));

    const std::optional<QString>& device = m_inputDeviceName;
    m_inputDevice->setText(device && !device->isEmpty() ? *device : QStringLiteral("None found"));

    m_permissionsSection->setFooter(micGranted && m_axTrusted ? QString() : PlatformTexts::permissionsFooter());
}

void SettingsView::refreshDictation(const Config& config)
{
    {
        const QSignalBlocker block(m_hotkey);
        m_hotkey->setCurrentIndex(int(allHotkeyChoices().indexOf(config.hotkey)));
    }
    m_fnGlobeTip->setVisible(config.hotkey == HotkeyChoice::fnGlobe);

    const bool hold = config.activationMode == ActivationMode::hold;
    if (QAbstractButton* segment = m_activation->button(int(allActivationModes().indexOf(config.activationMode)))) {
        const QSignalBlocker block(m_activation);
        segment->setChecked(true);
    }
    m_activationHint->setText(
        hold ? QStringLiteral("Keep the key held while you speak; release to insert the text.")
             : QStringLiteral("Press once to start, speak as long as you like, press again to finish. "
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
}

void SettingsView::refreshProvider(const Config& config)
{
    {
        const QSignalBlocker block(m_provider);
        m_provider->setCurrentIndex(int(allTranscriptionProviders().indexOf(config.provider)));
    }
    const bool remote = config.provider != TranscriptionProvider::local;
    m_apiKeyRow->setVisible(remote);
    m_apiModelRow->setVisible(remote);
    m_baseURLRow->setVisible(config.provider == TranscriptionProvider::custom);
    if (remote) {
        setTextIfDifferent(m_apiKey, config.apiKeys.value(rawValue(config.provider)));
        m_apiKey->setPlaceholderText(apiKeyPlaceholder(config.provider));
        setTextIfDifferent(m_apiModel, config.apiModelOverride);
        m_apiModel->setPlaceholderText(apiModelPlaceholder(config.provider));
        setTextIfDifferent(m_baseURL, config.customBaseURL);
    }
    m_providerSection->setFooter(transcriptionFooter(config.provider));

    m_modelSection->setVisible(!remote);
    m_engineSection->setVisible(!remote);
}

void SettingsView::refreshModels(const Config& config)
{
    const auto& progress = m_downloader.progress();
    const auto& errors = m_downloader.errors();
    for (ModelRow* row : m_modelRows) {
        const QString& name = row->model.fileName;
        const auto error = errors.constFind(name);
        row->error->setVisible(error != errors.constEnd());
        if (error != errors.constEnd())
            row->error->setText(*error);

        const auto running = progress.constFind(name);
        const bool downloading = running != progress.constEnd();
        const bool installed = !downloading && row->model.isInstalled();
        const bool inUse = installed && row->model.isInUse(config);
        row->progressBox->setVisible(downloading);
        if (downloading) {
            row->bar->setValue(int(qBound(0.0, *running, 1.0) * 1000));
            row->percent->setText(percentText(*running));
        }
        row->download->setVisible(!downloading && !installed);
        row->inUse->setVisible(inUse);
        row->use->setVisible(installed && !inUse);
    }

    for (int i = 0; i < m_customLayout->count(); ++i) {
        QWidget* row = m_customLayout->itemAt(i)->widget();
        if (!row)
            continue;
        const QString name = row->objectName().mid(int(qstrlen("custom:")));
        const bool inUse = WhisperModel::isInUse(name, config);
        row->findChild<QWidget*>(QStringLiteral("inUse"))->setVisible(inUse);
        row->findChild<QWidget*>(QStringLiteral("use"))->setVisible(!inUse);
    }
}

void SettingsView::refreshEngine()
{
    using Kind = WhisperEngine::State::Kind;
    const WhisperEngine::State& state = m_engine.state();
    QColor color;
    switch (state.kind()) {
    case Kind::stopped: color = FormStyle::gray(); break;
    case Kind::starting: color = FormStyle::yellow(); break;
    case Kind::ready: color = FormStyle::green(); break;
    case Kind::idle: color = FormStyle::gray(); break;
    case Kind::failed: color = FormStyle::red(); break;
    }
    m_engineDot->setPixmap(FormStyle::symbol(FormStyle::Symbol::filledCircle, color, 8));
    m_engineDot->setProperty("color", color.name());
    m_engineStatus->setText(state.displayText());

    const Config& config = m_store.config();
    {
        const QSignalBlocker block(m_idleUnload);
        m_idleUnload->setCurrentIndex(m_idleUnload->findData(config.idleUnloadMinutes));
    }
    bool ok = false;
    const qint64 shownPort = m_serverPort->text().toLongLong(&ok);
    if (!m_serverPort->hasFocus() || (ok && shownPort != config.serverPort))
        setTextIfDifferent(m_serverPort, QString::number(config.serverPort));
    setTextIfDifferent(m_serverPath, config.whisperServerPath);
}

void SettingsView::refreshGeneral(const Config& config)
{
    {
        const QSignalBlocker block(m_soundCues);
        m_soundCues->setChecked(config.playSoundCues);
    }
    {
        const QSignalBlocker block(m_launchAtLoginSwitch);
        m_launchAtLoginSwitch->setChecked(m_launchAtLogin);
    }
    {
        const QSignalBlocker block(m_checkForUpdates);
        m_checkForUpdates->setChecked(config.checkForUpdates);
    }
}

// ---------------------------------------------------------------- texts

QString SettingsView::minHoldText(double seconds) { return QString::asprintf("%.2fs", seconds); }

QString SettingsView::maxDictationText(double seconds)
{
    const qint64 minutes = qint64(seconds / 60.0);
    const qint64 rest = qint64(std::fmod(seconds, 60.0));
    return QString::number(minutes) + QStringLiteral("m ") + QString::number(rest) + QStringLiteral("s");
}

QString SettingsView::percentText(double fraction)
{
    return QString::number(qint64(fraction * 100.0)) + QLatin1Char('%');
}

QString SettingsView::apiKeyPlaceholder(TranscriptionProvider provider)
{
    switch (provider) {
    case TranscriptionProvider::groq: return QStringLiteral("gsk_\u2026");
    case TranscriptionProvider::openai:
    case TranscriptionProvider::custom:
    case TranscriptionProvider::local: break;
    }
    return QStringLiteral("sk-\u2026");
}

QString SettingsView::apiModelPlaceholder(TranscriptionProvider provider)
{
    Config config;
    config.provider = provider;
    config.apiModelOverride.clear();
    return config.effectiveRemoteModel();
}

QString SettingsView::baseURLPlaceholder() { return QStringLiteral("https://api.example.com/v1"); }

QString SettingsView::transcriptionFooter(TranscriptionProvider provider)
{
    if (provider == TranscriptionProvider::local)
        return PlatformTexts::localPrivacy();
    return QStringLiteral("Your audio is sent to ") + title(provider)
           + QStringLiteral(" for transcription. Keys are stored in Sayvane's config file, readable only by your "
                            "user account.");
}

QString SettingsView::updatesFooter()
{
    const QString host = UpdateChecker::manifestURL().host();
    // A build without an update host names none.
    const QString from = host.isEmpty() ? QString() : QStringLiteral(" from ") + host;
    return QStringLiteral("Update checks fetch a small version file") + from
           + QStringLiteral(" once a day. No audio, text, or personal data is ever sent.");
}

}  // namespace sayvane
