// The Settings window as the shell opens it, on a 1024×600 screen: it fits
// the work area with its title bar, every row of the form can be scrolled
// into view, and the size the user gave it is used again next time.
#include "SettingsWindowFixture.h"

#include "core/UserDefaults.h"
#include "models/WhisperModel.h"
#include "support/TestHome.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace sayvane::test {
namespace {

class SettingsFitTest : public SettingsWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 600));
        // Much to show: keyboard access missing, installed and custom models.
        services.trusted = false;
        services.sources = {{QStringLiteral("usb"), QStringLiteral("USB Audio Device Analog Stereo Microphone")}};
        touch(WhisperModel::pathFor(QStringLiteral("ggml-small.bin")));
        touch(WhisperModel::pathFor(QStringLiteral("my-own-model.bin")));
    }
};

// Every control and text of the form that is shown now.
QList<QWidget*> rowsOf(SettingsView* view)
{
    QList<QWidget*> rows;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSlider*>(widget)
            || qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QLabel*>(widget);
        if (control && widget->isVisibleTo(view) && !widget->size().isEmpty()
            && view->scrollArea()->widget()->isAncestorOf(widget))
            rows << widget;
    }
    return rows;
}

TEST_F(SettingsFitTest, FitsTheWorkAreaAndEveryRowScrollsIntoView)
{
    for (const TranscriptionProvider provider : {TranscriptionProvider::local, TranscriptionProvider::openai}) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        Config config = store.config();
        config.provider = provider;
        store.setConfig(config);
        open();

        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(area.contains(window->frameGeometry()))
            << "window " << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        QWidget* viewport = view->scrollArea()->viewport();
        const QRect shown(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        ASSERT_TRUE(area.contains(shown));
        ASSERT_GT(view->scrollArea()->verticalScrollBar()->maximum(), 0) << "the form is taller than the screen";

        const QList<QWidget*> rows = rowsOf(view);
        ASSERT_GT(rows.size(), 30);
        for (QWidget* row : rows) {
            view->scrollArea()->ensureWidgetVisible(row, 0, 0);
            QApplication::processEvents();
            // Its top line at least (a long list may be taller than the page).
            const QRect at(row->mapToGlobal(QPoint(0, 0)),
                           QSize(row->width(), qMin(row->height(), viewport->height())));
            EXPECT_TRUE(shown.contains(at))
                << row->metaObject()->className() << " \"" << row->objectName().toStdString() << "\"";
        }
        windows.reset();
    }
}

TEST_F(SettingsFitTest, OpensAtTheSizeTheUserLastGaveIt)
{
    open();
    const QSize first = window->size();
    // The size it opens at is not remembered by itself.
    QTest::qWait(400);
    EXPECT_FALSE(UserDefaults::contains(QString::fromLatin1(UserDefaults::kSettingsWindowSize)));

    const QSize chosen(first.width() + 60, 420);
    window->resize(chosen);
    ASSERT_TRUE(
        waitUntil([] { return UserDefaults::contains(QString::fromLatin1(UserDefaults::kSettingsWindowSize)); }, 3000));
    windows.reset();

    open();
    EXPECT_EQ(window->size(), chosen);
    // Another size, then back to the one it opened at: each is kept.
    const QString key = QString::fromLatin1(UserDefaults::kSettingsWindowSize);
    for (const QSize size : {first, chosen}) {
        window->resize(size);
        const QString text = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        EXPECT_TRUE(waitUntil([&] { return UserDefaults::stringValue(key) == text; }, 3000))
            << UserDefaults::stringValue(key).toStdString();
    }
    windows.reset();

    // A size from a larger screen is made to fit this one.
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kSettingsWindowSize), QStringLiteral("1600x1200"));
    open();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()));
    windows.reset();

    // Something that is no size is ignored.
    UserDefaults::setValue(QString::fromLatin1(UserDefaults::kSettingsWindowSize), QStringLiteral("wide"));
    open();
    EXPECT_EQ(window->size().width(), first.width());
}

TEST(WindowPlacementTest, KeepsTheWindowAndItsTitleBarInTheArea)
{
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        QSize wanted;
        QSize minimum;
        QRect area;
        QRect expected;
    };
    const Case cases[] = {
        // Fits: centred.
        {{500, 400}, {480, 320}, {0, 0, 1280, 800}, {390, 213, 500, 400}},
        // Too tall: as tall as the area less the frame, title bar at the top.
        {{500, 760}, {480, 320}, {0, 0, 1024, 600}, {262, 30, 500, 566}},
        // An area that does not start at the origin (a panel on top).
        {{500, 760}, {480, 320}, {0, 32, 1024, 568}, {262, 62, 500, 534}},
        // Smaller than the minimum: the minimum, top-left corner in the area.
        {{500, 760}, {480, 320}, {100, 50, 300, 200}, {104, 80, 480, 320}},
    };
    for (const Case& c : cases) {
        const QRect placed = WindowKeeper::placement(c.wanted, c.minimum, c.area, frame);
        EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                      << placed.height();
    }
}

}  // namespace
}  // namespace sayvane::test
