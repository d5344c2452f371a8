// The Settings, Welcome and About windows size themselves to their content
// in the font they are shown in: with an 11-point and a large font, no
// label or button is smaller than it needs (or cut off at the window's
// edge), and wrapped texts get the height their lines take.
#include "WindowsFixture.h"

#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "ui/AboutView.h"
#include "ui/SettingsView.h"
#include "ui/WelcomeView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;

// A window around `view` as the shell makes it: fixed to what the view asks.
std::unique_ptr<QWidget> windowAround(QWidget* view)
{
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view);
    window->adjustSize();
    window->show();
    QApplication::processEvents();
    return window;
}

// Where `widget` is cut short, in words; empty when it is not.
QString clipping(QWidget* widget, QWidget* clipper)
{
    const QString name =
        QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    const QSize hint = widget->sizeHint();
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap()) {
        const int needed = label->heightForWidth(label->width());
        if (label->height() < needed)
            return QStringLiteral("%1 (%2) is %3 high, its lines need %4")
                .arg(name, label->text().left(40))
                .arg(label->height())
                .arg(needed);
    } else if (widget->width() < hint.width() || widget->height() < hint.height()) {
        const QString text = qobject_cast<QLabel*>(widget) ? static_cast<QLabel*>(widget)->text()
            : qobject_cast<QAbstractButton*>(widget)       ? static_cast<QAbstractButton*>(widget)->text()
                                                           : QString();
        return QStringLiteral("%1 (%2) is %3x%4, needs %5x%6")
            .arg(name, text.left(40))
            .arg(widget->width())
            .arg(widget->height())
            .arg(hint.width())
            .arg(hint.height());
    }
    // Cut off by the window's (or the scrolling page's) right edge.
    const int right = widget->mapTo(clipper, QPoint(widget->width(), 0)).x();
    if (right > clipper->width())
        return QStringLiteral("%1 ends at %2, past the edge at %3").arg(name).arg(right).arg(clipper->width());
    return {};
}

QStringList clippedIn(QWidget* view, QWidget* clipper)
{
    QStringList found;
    for (QWidget* widget : view->findChildren<QWidget*>()) {
        const bool text = qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget);
        if (!text || !widget->isVisibleTo(view) || widget->size().isEmpty())
            continue;
        // Rows scrolled out of view are not cut off, only elsewhere.
        const QString problem = clipping(widget, clipper);
        if (!problem.isEmpty())
            found << problem;
    }
    return found;
}

class WindowSizingTest : public ::testing::TestWithParam<int>, protected WindowParts {
protected:
    void SetUp() override
    {
        m_font = QApplication::font();
        QFont font = m_font;
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(m_font); }

private:
    QFont m_font;
};

TEST_P(WindowSizingTest, SettingsShowsEveryTextWhole)
{
    // Much to show: keyboard access missing, a failed engine's long message,
    // an installed and a custom model, inputs to choose from.
    services.trusted = false;
    services.sources = {{QStringLiteral("usb"), QStringLiteral("USB Audio Device Analog Stereo Microphone")}};
    touch(WhisperModel::pathFor(QStringLiteral("ggml-small.bin")));
    touch(WhisperModel::pathFor(QStringLiteral("my-very-own-finetuned-model.bin")));
    Config config = store.config();
    config.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
    store.setConfig(config);
    engineControl.start();
    ASSERT_EQ(engineControl.state(), EngineControl::State::failed);

    for (const TranscriptionProvider provider : {TranscriptionProvider::local, TranscriptionProvider::custom}) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        config.provider = provider;
        store.setConfig(config);
        auto* view = new SettingsView(store, engineControl, downloader, installer, services, clock);
        const auto window = windowAround(view);
        QWidget* page = view->scrollArea()->viewport();
        EXPECT_EQ(clippedIn(view, page), QStringList());
        EXPECT_GE(window->width(), SettingsView::kContentWidth);
    }
}

TEST_P(WindowSizingTest, WelcomeAndAboutShowEveryTextWhole)
{
    services.trusted = false;
    Config config = store.config();
    config.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
    store.setConfig(config);
    {
        auto* welcome = new WelcomeView(store, engineControl, downloader, installer, services, {}, clock);
        const auto window = windowAround(welcome);
        EXPECT_EQ(clippedIn(welcome, window.get()), QStringList());
        EXPECT_GE(window->width(), WelcomeView::kWidth);
    }
    for (const TranscriptionProvider provider : {TranscriptionProvider::local, TranscriptionProvider::custom}) {
        config.provider = provider;
        store.setConfig(config);
        auto* about = new AboutView();
        about->followService(store);
        const auto window = windowAround(about);
        EXPECT_EQ(clippedIn(about, window.get()), QStringList()) << rawValue(provider).toStdString();
        EXPECT_GE(window->width(), AboutView::kWidth);
    }
}

TEST_P(WindowSizingTest, WelcomeAndAboutKeepTheirWidthsWithAnyStepAndService)
{
    Config config = store.config();
    {
        // Everything missing, the engine step with its log open; then
        // everything there.
        services.trusted = false;
        config.whisperServerPath = QStringLiteral("/nonexistent/whisper-server");
        store.setConfig(config);
        auto* welcome = new WelcomeView(store, engineControl, downloader, installer, services, {}, clock);
        const auto window = windowAround(welcome);
        const int width = window->width();
        auto* showLog = welcome->findChild<QAbstractButton*>(QStringLiteral("showInstallLog"));
        ASSERT_NE(showLog, nullptr);
        showLog->setVisible(true);
        showLog->click();
        window->adjustSize();
        EXPECT_EQ(window->width(), width) << "log shown";
        services.trusted = true;
        touch(config.modelPath);
        config.whisperServerPath = QStandardPaths::findExecutable(QStringLiteral("true"));
        store.setConfig(config);
        welcome->refreshPermissions();
        window->adjustSize();
        EXPECT_EQ(window->width(), width) << "all done";
    }
    int aboutWidth = 0;
    for (const TranscriptionProvider provider :
         {TranscriptionProvider::local, TranscriptionProvider::openai, TranscriptionProvider::custom}) {
        config.provider = provider;
        config.customBaseURL = QStringLiteral("https://a-rather-long-host-name.transcription.example.org/v1");
        store.setConfig(config);
        auto* about = new AboutView();
        about->followService(store);
        const auto window = windowAround(about);
        if (aboutWidth == 0)
            aboutWidth = window->width();
        EXPECT_EQ(window->width(), aboutWidth) << rawValue(provider).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowSizingTest, ::testing::Values(11, 18),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
}  // namespace sayvane::test
