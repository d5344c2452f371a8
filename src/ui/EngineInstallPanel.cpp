#include "ui/EngineInstallPanel.h"

#include "ui/EngineInstaller.h"
#include "ui/settings/FormStyle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace sayvane {

EngineInstallPanel::EngineInstallPanel(EngineInstaller& installer, QWidget* parent)
    : QWidget(parent), m_installer(installer)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("installProgress"));
    auto* progressLayout = new QHBoxLayout(m_progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(8);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(QStringLiteral("progress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedSize(110, 8);
    progressLayout->addWidget(m_bar, 0, Qt::AlignVCenter);
    m_step = new QLabel(m_progress);
    m_step->setObjectName(QStringLiteral("installStep"));
    m_step->setWordWrap(true);
    FormStyle::setSecondary(m_step);
    progressLayout->addWidget(m_step, 1, Qt::AlignVCenter);
    column->addWidget(m_progress);

    m_showLog = new QPushButton(tr("Show Log"), this);
    m_showLog->setObjectName(QStringLiteral("showInstallLog"));
    m_showLog->setAutoDefault(false);
    m_showLog->setCheckable(true);
    column->addWidget(m_showLog, 0, Qt::AlignLeft);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("installLog"));
    m_log->setAccessibleName(tr("Installation log"));
    m_log->setReadOnly(true);
    m_log->setFont(FormStyle::monospacedDigits(FormStyle::caption()));
    m_log->setMinimumHeight(m_log->fontMetrics().lineSpacing() * 6);
    m_log->hide();
    column->addWidget(m_log);
    connect(m_showLog, &QPushButton::toggled, this, [this](bool on) {
        m_log->setVisible(on);
        m_showLog->setText(on ? tr("Hide Log") : tr("Show Log"));
        emit logToggled(on);
    });
    connect(&m_installer, &EngineInstaller::finished, this, [this](bool succeeded) {
        if (std::exchange(m_startedHere, false) && succeeded)
            emit installed();
    });
}

void EngineInstallPanel::start()
{
    if (m_installer.phase() == EngineInstaller::Phase::running)
        return;
    m_startedHere = true;
    emit buildStarted();
    m_installer.start();
}

void EngineInstallPanel::showState(bool found)
{
    const EngineInstaller& installer = m_installer;
    const bool installing = installer.phase() == EngineInstaller::Phase::running;
    const bool failed = installer.phase() == EngineInstaller::Phase::failed;
    m_progress->setVisible(installing);
    m_bar->setValue(installer.percent());
    m_step->setText(tr("%1 (%2%)").arg(installer.stepText()).arg(installer.percent()));
    const QStringList& log = installer.log();
    m_showLog->setVisible(!log.isEmpty() && (!found || failed));
    // A new run starts a new log.
    if (log.size() < m_logLines) {
        m_log->clear();
        m_logLines = 0;
    }
    for (; m_logLines < log.size(); ++m_logLines)
        m_log->appendPlainText(log[m_logLines]);
}

bool EngineInstallPanel::hasContent() const { return m_progress->isVisibleTo(this) || m_showLog->isVisibleTo(this); }

}  // namespace sayvane
