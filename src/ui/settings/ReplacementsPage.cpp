#include "ui/settings/ReplacementsPage.h"

#include "config/ReplacementFile.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/Languages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace sayvane {

using namespace FormWidgets;

namespace {

// A rules file is a few pages of text; anything bigger is not one.
constexpr qint64 kMaxFileBytes = 1 << 20;

QString shownWritten(const QString& written)
{
    QString text = written;
    text.replace(QLatin1Char('\n'), QChar(0x21B5));  // ↵
    text.replace(QLatin1Char('\t'), QChar(0x21E5));  // ⇥
    return text.isEmpty() ? ReplacementsPage::tr("(nothing)") : text;
}

}  // namespace

ReplacementsPage::ReplacementsPage(ConfigStore& store, QWidget* parent)
    : SettingsPage(tr("Replacements"), store, parent)
{
    setObjectName(QStringLiteral("replacementsSection"));
    m_spokenPunctuation =
        settingSwitch(tr("Spoken punctuation in English: \u201Ccomma\u201D, \u201Cfull stop\u201D, \u201Cquestion "
                         "mark\u201D, \u201Cnew line\u201D"),
                      QStringLiteral("spokenPunctuation"), &Config::spokenPunctuation);
    addRow(m_spokenPunctuation);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("replacementList"));
    m_list->setAccessibleName(tr("Replacements"));
    m_list->setMinimumHeight(90);
    m_list->setMaximumHeight(160);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { showSelected(); });
    addRow(m_list);

    const auto field = [](const QString& name, const QString& accessible) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setAccessibleName(accessible);
        edit->setMinimumWidth(220);
        return edit;
    };
    m_spoken = field(QStringLiteral("replacementSpoken"), tr("When I say"));
    m_spoken->setPlaceholderText(tr("new paragraph"));
    connect(m_spoken, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    addLabeledRow(tr("When I say"), m_spoken);

    m_written = new QPlainTextEdit;
    m_written->setObjectName(QStringLiteral("replacementWritten"));
    m_written->setAccessibleName(tr("Write"));
    m_written->setPlaceholderText(tr("Exactly this (line breaks too)"));
    m_written->setTabChangesFocus(true);
    m_written->setFixedHeight(m_written->fontMetrics().lineSpacing() * 2 + 14);
    m_written->setMinimumWidth(220);
    addLabeledRow(tr("Write"), m_written);

    m_language = new QComboBox;
    m_language->setObjectName(QStringLiteral("replacementLanguage"));
    m_language->addItem(tr("Every language"), QString());
    for (const Language& language : Languages::all())
        if (language.code != QLatin1String("auto"))
            m_language->addItem(language.name, language.code);
    addLabeledRow(tr("For"), m_language);

    QHBoxLayout* buttons = nullptr;
    QWidget* buttonRow = hbox(nullptr, 6, &buttons);
    m_add = button(tr("Add"), QStringLiteral("addReplacement"), buttonRow);
    m_save = button(tr("Save Changes"), QStringLiteral("saveReplacement"), buttonRow);
    m_remove = button(tr("Remove"), QStringLiteral("removeReplacement"), buttonRow);
    auto* importButton = button(tr("Import\u2026"), QStringLiteral("importReplacements"), buttonRow);
    auto* exportButton = button(tr("Export\u2026"), QStringLiteral("exportReplacements"), buttonRow);
    m_add->setAccessibleName(tr("Add replacement"));
    m_save->setAccessibleName(tr("Save changes to the selected replacement"));
    m_remove->setAccessibleName(tr("Remove the selected replacement"));
    importButton->setAccessibleName(tr("Import replacements from a file"));
    exportButton->setAccessibleName(tr("Export replacements to a file"));
    for (QPushButton* b : {m_add, m_save, m_remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    addRow(buttonRow);

    m_message = FormStyle::footnote(QString());
    m_message->setObjectName(QStringLiteral("replacementMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addRow(m_message);
    m_message->hide();

    connect(m_add, &QPushButton::clicked, this, [this] {
        const std::optional<ReplacementRule> rule = edited();
        if (!rule)
            return;
        write([&rule](Config& c) { c.replacements.append(*rule); });
        m_list->setCurrentRow(m_list->count() - 1);
    });
    connect(m_save, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        const std::optional<ReplacementRule> rule = edited();
        if (!rule || row < 0)
            return;
        write([&rule, row](Config& c) {
            if (row < c.replacements.size())
                c.replacements[row] = *rule;
        });
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        if (row < 0)
            return;
        write([row](Config& c) {
            if (row < c.replacements.size())
                c.replacements.removeAt(row);
        });
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, tr("Import Replacements"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
            tr("Text files (*.txt);;All files (*)"));
        if (!path.isEmpty())
            importFrom(path);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Replacements"),
                                         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                             + QStringLiteral("/sayvane-replacements.txt"),
                                         tr("Text files (*.txt);;All files (*)"));
        if (!path.isEmpty())
            exportTo(path);
    });

    setFooter(tr("Applied to every dictation after it is transcribed, as whole words, whatever their case."));
    footerLabel()->setObjectName(QStringLiteral("replacementsFooter"));
    updateButtons();
}

void ReplacementsPage::refresh(const Config& config)
{
    if (m_spokenPunctuation->isChecked() != config.spokenPunctuation) {
        const QSignalBlocker block(m_spokenPunctuation);
        m_spokenPunctuation->setChecked(config.spokenPunctuation);
    }
    const int row = m_list->currentRow();
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
        for (const ReplacementRule& rule : config.replacements) {
            QString line = rule.spoken + QStringLiteral("  \u2192  ") + shownWritten(rule.written);
            if (!rule.language.isEmpty())
                line += QStringLiteral("  [") + rule.language + QLatin1Char(']');
            m_list->addItem(line);
        }
        if (row >= 0 && row < m_list->count())
            m_list->setCurrentRow(row);
    }
    updateButtons();
}

void ReplacementsPage::showSelected()
{
    const int row = m_list->currentRow();
    const QList<ReplacementRule>& rules = m_store.config().replacements;
    if (row >= 0 && row < rules.size()) {
        m_spoken->setText(rules[row].spoken);
        m_written->setPlainText(rules[row].written);
        const int language = m_language->findData(rules[row].language);
        m_language->setCurrentIndex(language < 0 ? 0 : language);
    }
    updateButtons();
}

std::optional<ReplacementRule> ReplacementsPage::edited() const
{
    const QString spoken = m_spoken->text().simplified();
    if (spoken.isEmpty())
        return std::nullopt;
    return ReplacementRule{spoken, m_written->toPlainText(), m_language->currentData().toString()};
}

void ReplacementsPage::updateButtons()
{
    const bool selected = m_list->currentRow() >= 0;
    m_add->setEnabled(!m_spoken->text().trimmed().isEmpty());
    m_save->setEnabled(selected && !m_spoken->text().trimmed().isEmpty());
    m_remove->setEnabled(selected);
}

void ReplacementsPage::say(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void ReplacementsPage::importFrom(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        say(tr("%1 is not a file.").arg(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(tr("%1 could not be read: %2").arg(path, file.errorString()));
        return;
    }
    if (file.size() > kMaxFileBytes) {
        say(tr("%1 is larger than 1 MB; it is not a list of replacements.").arg(path));
        return;
    }
    const ReplacementFile::Parsed parsed = ReplacementFile::parse(QString::fromUtf8(file.read(kMaxFileBytes)));
    write([&parsed](Config& c) {
        for (const ReplacementRule& rule : parsed.rules) {
            const auto same = std::find_if(c.replacements.begin(), c.replacements.end(), [&rule](const auto& r) {
                return r.spoken.compare(rule.spoken, Qt::CaseInsensitive) == 0 && r.language == rule.language;
            });
            if (same != c.replacements.end())
                *same = rule;
            else
                c.replacements.append(rule);
        }
    });
    QString message = tr("%n replacement(s) imported.", nullptr, int(parsed.rules.size()));
    if (!parsed.problems.isEmpty())
        message +=
            QLatin1Char(' ') + tr("Lines left out:") + QLatin1Char('\n') + parsed.problems.join(QLatin1Char('\n'));
    say(message);
}

bool ReplacementsPage::exportTo(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(ReplacementFile::format(m_store.config().replacements).toUtf8()) < 0 || !file.commit()) {
        say(tr("%1 could not be written: %2").arg(path, file.errorString()));
        return false;
    }
    say(tr("%n replacement(s) exported to %1.", nullptr, int(m_store.config().replacements.size())).arg(path));
    return true;
}

}  // namespace sayvane
