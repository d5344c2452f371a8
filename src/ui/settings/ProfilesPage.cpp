#include "ui/settings/ProfilesPage.h"

#include "core/RecentWindows.h"
#include "ui/settings/Languages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace sayvane {

using namespace FormWidgets;

namespace {

const QList<AppProfile::Switch> kSwitches{AppProfile::Switch::asDefault, AppProfile::Switch::on,
                                          AppProfile::Switch::off};
const QList<AppProfile::Output> kOutputs{AppProfile::Output::asDefault, AppProfile::Output::paste,
                                         AppProfile::Output::copyOnly, AppProfile::Output::type};

QComboBox* switchPicker(const QString& name)
{
    auto* picker = new QComboBox;
    picker->setObjectName(name);
    picker->addItem(ProfilesPage::tr("As in the general settings"));
    picker->addItem(ProfilesPage::tr("On"));
    picker->addItem(ProfilesPage::tr("Off"));
    return picker;
}

}  // namespace

ProfilesPage::ProfilesPage(ConfigStore& store, QWidget* parent)
    : SettingsPage(tr("Application Profiles"), store, parent)
{
    setObjectName(QStringLiteral("profilesSection"));

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("profileList"));
    m_list->setAccessibleName(tr("Application profiles"));
    m_list->setMinimumHeight(70);
    m_list->setMaximumHeight(130);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    addRow(m_list);

    const auto field = [](const QString& name) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setMinimumWidth(220);
        return edit;
    };
    m_name = field(QStringLiteral("profileName"));
    connect(m_name, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    addLabeledRow(tr("Profile name"), m_name);

    m_windows = field(QStringLiteral("profileWindows"));
    m_windows->setPlaceholderText(tr("window classes, comma-separated"));
    addLabeledRow(tr("For windows"), m_windows);

    m_recent = new QComboBox;
    m_recent->setObjectName(QStringLiteral("profileRecentWindows"));
    connect(m_recent, &QComboBox::activated, this, [this](int index) {
        const QString windowClass = m_recent->itemData(index).toString();
        if (windowClass.isEmpty())
            return;
        QStringList classes = m_windows->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& c : classes)
            c = c.trimmed();
        if (!classes.contains(windowClass))
            classes << windowClass;
        m_windows->setText(classes.join(QStringLiteral(", ")));
        const QSignalBlocker block(m_recent);
        m_recent->setCurrentIndex(0);
    });
    addLabeledRow(tr("Add a recent window"), m_recent);

    m_terminals = new QCheckBox(tr("Every terminal emulator"));
    m_terminals->setObjectName(QStringLiteral("profileTerminals"));
    addRow(m_terminals);

    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("profileLanguage"));
    m_language->addItem(tr("As in the general settings"), QString());
    for (const Language& language : Languages::all())
        m_language->addItem(language.name, language.code);
    addLabeledRow(tr("Profile language"), m_language);

    m_vocabulary = field(QStringLiteral("profileVocabulary"));
    m_vocabulary->setPlaceholderText(tr("as in the general settings"));
    addLabeledRow(tr("Profile custom words"), m_vocabulary);

    m_replacements = new QCheckBox(tr("Apply the replacements"));
    m_replacements->setObjectName(QStringLiteral("profileReplacements"));
    addRow(m_replacements);

    m_cleanup = switchPicker(QStringLiteral("profileCleanup"));
    addLabeledRow(tr("Language-model clean-up"), m_cleanup);

    m_prompt = new QPlainTextEdit;
    m_prompt->setObjectName(QStringLiteral("profilePrompt"));
    m_prompt->setPlaceholderText(tr("as in the general settings"));
    m_prompt->setTabChangesFocus(true);
    m_prompt->setFixedHeight(m_prompt->fontMetrics().lineSpacing() * 2 + 14);
    m_prompt->setMinimumWidth(220);
    addLabeledRow(tr("Profile clean-up instructions"), m_prompt);

    m_trailingSpace = switchPicker(QStringLiteral("profileTrailingSpace"));
    addLabeledRow(tr("Space after each dictation"), m_trailingSpace);

    m_output = new QComboBox;
    m_output->setObjectName(QStringLiteral("profileOutput"));
    m_output->addItem(tr("As in the general settings"));
    m_output->addItem(tr("Paste it"));
    m_output->addItem(tr("Copy it to the clipboard only"));
    m_output->addItem(tr("Type it"));
    m_output->setToolTip(tr("Copy only leaves the text on the clipboard for you to paste; typing sends it key by "
                            "key, for programs that refuse a paste."));
    addLabeledRow(tr("The dictated text"), m_output);

    QHBoxLayout* buttons = nullptr;
    QWidget* buttonRow = hbox(nullptr, 6, &buttons);
    m_add = button(tr("Add"), QStringLiteral("addProfile"), buttonRow);
    m_save = button(tr("Save Changes"), QStringLiteral("saveProfile"), buttonRow);
    m_remove = button(tr("Remove"), QStringLiteral("removeProfile"), buttonRow);
    m_add->setAccessibleName(tr("Add profile"));
    m_save->setAccessibleName(tr("Save changes to the selected profile"));
    m_remove->setAccessibleName(tr("Remove the selected profile"));
    for (QPushButton* b : {m_add, m_save, m_remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    addRow(buttonRow);

    connect(m_add, &QPushButton::clicked, this, [this] {
        const AppProfile profile = edited();
        write([&profile](Config& c) { c.profiles.append(profile); });
        m_list->setCurrentRow(m_list->count() - 1);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        const AppProfile profile = edited();
        write([&profile, row](Config& c) {
            if (row >= 0 && row < c.profiles.size())
                c.profiles[row] = profile;
        });
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        write([row](Config& c) {
            if (row >= 0 && row < c.profiles.size())
                c.profiles.removeAt(row);
        });
    });

    setFooter(tr("A dictation follows the first profile that names the window it goes into; any other window "
                 "follows the general settings. Window classes are X11's WM_CLASS or a Wayland app id."));
    footerLabel()->setObjectName(QStringLiteral("profilesFooter"));
    m_replacements->setChecked(true);
    offerRecentWindows();
    updateButtons();
}

void ProfilesPage::showEvent(QShowEvent* event)
{
    SettingsPage::showEvent(event);
    offerRecentWindows();
}

void ProfilesPage::offerRecentWindows()
{
    const QSignalBlocker block(m_recent);
    m_recent->clear();
    const QStringList recent = RecentWindows::all();
    m_recent->addItem(recent.isEmpty() ? tr("None seen yet") : tr("Choose\u2026"), QString());
    for (const QString& windowClass : recent)
        m_recent->addItem(windowClass, windowClass);
    m_recent->setEnabled(!recent.isEmpty());
}

void ProfilesPage::refresh(const Config& config)
{
    const int row = m_list->currentRow();
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const AppProfile& profile : config.profiles) {
            QStringList windows = profile.windowClasses;
            if (profile.terminals)
                windows.prepend(tr("terminals"));
            m_list->addItem(profile.name + QStringLiteral("  \u2014  ") + windows.join(QStringLiteral(", ")));
        }
        if (row >= 0 && row < m_list->count())
            m_list->setCurrentRow(row);
    }
    offerRecentWindows();
    updateButtons();
}

void ProfilesPage::showSelected()
{
    const int row = m_list->currentRow();
    const QList<AppProfile>& profiles = m_store.config().profiles;
    if (row >= 0 && row < profiles.size()) {
        const AppProfile& p = profiles[row];
        m_name->setText(p.name);
        m_windows->setText(p.windowClasses.join(QStringLiteral(", ")));
        m_terminals->setChecked(p.terminals);
        const int language = m_language->findData(p.language);
        m_language->setCurrentIndex(language < 0 ? 0 : language);
        m_vocabulary->setText(p.customVocabulary);
        m_replacements->setChecked(p.replacements);
        m_cleanup->setCurrentIndex(int(kSwitches.indexOf(p.cleanup)));
        m_prompt->setPlainText(p.cleanupPrompt);
        m_trailingSpace->setCurrentIndex(int(kSwitches.indexOf(p.trailingSpace)));
        m_output->setCurrentIndex(int(kOutputs.indexOf(p.output)));
    }
    updateButtons();
}

AppProfile ProfilesPage::edited() const
{
    AppProfile p;
    p.name = m_name->text().trimmed();
    for (const QString& c : m_windows->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty())
            p.windowClasses << c.trimmed();
    p.terminals = m_terminals->isChecked();
    p.language = m_language->currentData().toString();
    p.customVocabulary = m_vocabulary->text();
    p.replacements = m_replacements->isChecked();
    p.cleanup = kSwitches.value(m_cleanup->currentIndex());
    p.cleanupPrompt = m_prompt->toPlainText();
    p.trailingSpace = kSwitches.value(m_trailingSpace->currentIndex());
    p.output = kOutputs.value(m_output->currentIndex());
    return p;
}

void ProfilesPage::updateButtons()
{
    const bool named = !m_name->text().trimmed().isEmpty();
    const bool selected = m_list->currentRow() >= 0;
    m_add->setEnabled(named);
    m_save->setEnabled(named && selected);
    m_remove->setEnabled(selected);
}

}  // namespace sayvane
