#include "app/WindowKeeper.h"

#include "app/EscapeCloser.h"
#include "core/UserDefaults.h"
#include "ui/AppIcons.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace sayvane {

WindowKeeper::WindowKeeper(Views views) : m_views(std::move(views)) {}

namespace {

// "760x540" as written by rememberSettingsSize(); an invalid size otherwise.
QSize rememberedSettingsSize()
{
    const QStringList parts =
        UserDefaults::stringValue(QString::fromLatin1(UserDefaults::kSettingsWindowSize)).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    bool wide = false;
    bool high = false;
    const QSize size(parts[0].toInt(&wide), parts[1].toInt(&high));
    return wide && high && size.width() > 0 && size.height() > 0 ? size : QSize();
}

}  // namespace

QRect WindowKeeper::placement(QSize wanted, QSize minimum, const QRect& area, const QMargins& frame)
{
    const QSize room = area.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room).expandedTo(minimum);
    const QSize outer = size.grownBy(frame);
    // Centred; where it is larger than the area, the title bar stays in it.
    int left = area.x() + (area.width() - outer.width()) / 2;
    int top = area.y() + (area.height() - outer.height()) / 2;
    left = qMax(area.x(), qMin(left, area.x() + area.width() - outer.width()));
    top = qMax(area.y(), qMin(top, area.y() + area.height() - outer.height()));
    return QRect(QPoint(left + frame.left(), top + frame.top()), size);
}

WindowKeeper::~WindowKeeper()
{
    if (m_settings && m_settings->isVisible() && m_settings->size() != m_settingsPlacedSize)
        rememberSettingsSize();
    // The windows are top-levels without a parent.
    delete m_settings.data();
    delete m_welcome.data();
    delete m_about.data();
}

QWidget* WindowKeeper::open(QPointer<QWidget>& field, const QString& name, const QString& title,
                            const std::function<QWidget*()>& makeView, bool closesByKey, Sizing sizing)
{
    if (!field) {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (sizing == Sizing::resizable)
            flags |= Qt::WindowMaximizeButtonHint;
        auto* window = new QWidget(nullptr, flags);
        window->setObjectName(name);
        window->setWindowTitle(title);
        window->setWindowIcon(AppIcons::application());
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        if (sizing == Sizing::fixed)
            layout->setSizeConstraint(QLayout::SetFixedSize);
        if (QWidget* view = makeView ? makeView() : nullptr)
            layout->addWidget(view);
        if (closesByKey) {
            // Escape as a key the window's controls may use first (an open
            // list closes on it), Ctrl+W as a shortcut.
            new EscapeCloser(window);
            QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window), &QShortcut::activated, window,
                             &QWidget::close);
        }
        window->adjustSize();
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        if (sizing == Sizing::resizable && !area.isEmpty()) {
            const QSize remembered = rememberedSettingsSize();
            const QSize wanted = remembered.isValid() ? remembered : window->sizeHint();
            window->setGeometry(placement(wanted, window->minimumSizeHint(), area));
            m_settingsPlacedSize = window->size();
        } else if (!area.isEmpty()) {
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
        field = window;
    }
    field->show();
    field->raise();
    field->activateWindow();
    return field;
}

void WindowKeeper::rememberSettingsSize()
{
    if (!m_settings || m_settings->isMaximized() || m_settings->isFullScreen())
        return;
    const QSize size = m_settings->size();
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kSettingsWindowSize),
                           QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    // From now on every size is the user's, the first one included.
    m_settingsPlacedSize = QSize();
}

void WindowKeeper::openSettings()
{
    const bool first = !m_settings;
    open(m_settings, QStringLiteral("settingsWindow"), tr("Sayvane Settings"), m_views.settings, true,
         Sizing::resizable);
    if (!first || !m_settings->windowHandle())
        return;
    // The size is written once the user has stopped resizing for a moment.
    auto* settle = new QTimer(m_settings);
    settle->setSingleShot(true);
    settle->setInterval(300);
    QObject::connect(settle, &QTimer::timeout, m_settings, [this] {
        // Showing the window resizes it too; only the user's sizes count.
        if (m_settings && m_settings->isVisible() && m_settings->size() != m_settingsPlacedSize)
            rememberSettingsSize();
    });
    QWindow* handle = m_settings->windowHandle();
    QObject::connect(handle, &QWindow::widthChanged, settle, qOverload<>(&QTimer::start));
    QObject::connect(handle, &QWindow::heightChanged, settle, qOverload<>(&QTimer::start));
}

void WindowKeeper::openSettingsAt(SettingsSection section)
{
    openSettings();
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
