#include "app/WindowKeeper.h"

#include "ui/AppIcons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace sayvane {

WindowKeeper::WindowKeeper(Views views) : m_views(std::move(views)) {}

WindowKeeper::~WindowKeeper()
{
    // The windows are top-levels without a parent.
    delete m_settings.data();
    delete m_welcome.data();
    delete m_about.data();
}

QWidget* WindowKeeper::open(QPointer<QWidget>& field, const QString& name, const QString& title,
                            const std::function<QWidget*()>& makeView, bool closesByKey)
{
    if (!field) {
        auto* window = new QWidget(
            nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        window->setObjectName(name);
        window->setWindowTitle(title);
        window->setWindowIcon(AppIcons::application());
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        if (QWidget* view = makeView ? makeView() : nullptr)
            layout->addWidget(view);
        if (closesByKey) {
            for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
                QObject::connect(new QShortcut(keys, window), &QShortcut::activated, window, &QWidget::close);
        }
        window->adjustSize();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        field = window;
    }
    field->show();
    field->raise();
    field->activateWindow();
    return field;
}

void WindowKeeper::openSettings()
{
    open(m_settings, QStringLiteral("settingsWindow"), tr("Sayvane Settings"), m_views.settings, true);
}

void WindowKeeper::openSettingsAt(SettingsSection section)
{
    open(m_settings, QStringLiteral("settingsWindow"), tr("Sayvane Settings"), m_views.settings, true);
    if (m_views.showSettingsSection)
        m_views.showSettingsSection(m_settings, section);
}

void WindowKeeper::openWelcome()
{
    open(m_welcome, QStringLiteral("welcomeWindow"), tr("Welcome to Sayvane"), [this]() -> QWidget* {
        if (!m_views.welcome)
            return nullptr;
        // The keeper outlives its windows' views, which it deletes.
        return m_views.welcome([this] {
            if (m_welcome)
                m_welcome->close();
        });
    });
}

void WindowKeeper::openAbout()
{
    open(m_about, QStringLiteral("aboutWindow"), tr("About Sayvane"), m_views.about, true);
}

}  // namespace sayvane
