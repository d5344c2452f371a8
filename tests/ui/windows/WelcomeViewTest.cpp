#include "WindowsFixture.h"

#include "config/ConfigStore.h"
#include "core/ManualClock.h"
#include "core/PlatformTexts.h"
#include "models/ModelDownloader.h"
#include "models/WhisperModel.h"
#include "support/TestHome.h"
#include "ui/WelcomeView.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;
using Mic = Permissions::MicrophoneStatus;

class WelcomeViewTest : public ::testing::Test {
protected:
    void open()
    {
        view = std::make_unique<WelcomeView>(store, downloader, services, [this] { ++doneCalls; }, clock);
        view->show();
    }

    QWidget* step(int number) const { return view->findChild<QWidget*>(QStringLiteral("step%1").arg(number)); }
    bool stepDone(int number) const
    {
        return step(number)->findChild<QWidget*>(QStringLiteral("icon"))->property("done").toBool();
    }
    bool actionShown(int number, const QString& name) const
    {
        QWidget* action = step(number)->findChild<QWidget*>(name);
        EXPECT_NE(action, nullptr) << name.toStdString();
        return shown(action, view.get());
    }
    QString closeText() const { return view->findChild<QPushButton*>(QStringLiteral("closeButton"))->text(); }

    ConfigStore store;
    ManualClock clock;
    ModelDownloader downloader;
    FakeServices services;
    std::unique_ptr<WelcomeView> view;
    int doneCalls = 0;
};

struct DoneCase {
    Mic mic;
    bool trusted;
    bool modelFile;
};

TEST_F(WelcomeViewTest, EachStepIsDoneByItsOwnCondition)
{
    const DoneCase cases[] = {
        {Mic::authorized, true, true},   {Mic::notDetermined, true, true}, {Mic::denied, true, true},
        {Mic::authorized, false, true},  {Mic::authorized, true, false},  {Mic::restricted, false, false},
    };
    for (const DoneCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mic) << c.trusted << c.modelFile);
        QFile::remove(store.config().modelPath);
        if (c.modelFile)
            touch(store.config().modelPath);
        services.mic = c.mic;
        services.trusted = c.trusted;
        open();

        const bool micDone = c.mic == Mic::authorized;
        EXPECT_EQ(stepDone(1), micDone);
        EXPECT_EQ(actionShown(1, QStringLiteral("allowMicrophone")), c.mic == Mic::notDetermined);
        EXPECT_EQ(actionShown(1, QStringLiteral("fixMicrophone")), !micDone && c.mic != Mic::notDetermined);
        EXPECT_EQ(stepDone(2), c.trusted);
        EXPECT_EQ(actionShown(2, QStringLiteral("enableAccessibility")), !c.trusted);
        EXPECT_EQ(stepDone(3), c.modelFile);
        EXPECT_EQ(actionShown(3, QStringLiteral("download")), !c.modelFile);

        const bool all = micDone && c.trusted && c.modelFile;
        EXPECT_EQ(view->allDone(), all);
        EXPECT_EQ(closeText(), all ? QStringLiteral("Start Dictating") : QStringLiteral("Finish Later"));
    }
}

TEST_F(WelcomeViewTest, TickerPicksUpPermissionChangesAndAMissingModel)
{
    services.mic = Mic::notDetermined;
    services.trusted = false;
    touch(store.config().modelPath);
    open();
    EXPECT_TRUE(actionShown(1, QStringLiteral("allowMicrophone")));
    view->findChild<QPushButton*>(QStringLiteral("allowMicrophone"))->click();
    view->findChild<QPushButton*>(QStringLiteral("enableAccessibility"))->click();
    EXPECT_EQ(services.calls, QStringList({QStringLiteral("requestMicrophone"), QStringLiteral("promptAccessibility"),
                                           QStringLiteral("open:Privacy_Accessibility")}));

    // The user declines: the next tick offers the fix.
    services.mic = Mic::denied;
    clock.advance(1400ms);
    EXPECT_TRUE(actionShown(1, QStringLiteral("allowMicrophone")));
    clock.advance(100ms);
    EXPECT_FALSE(actionShown(1, QStringLiteral("allowMicrophone")));
    EXPECT_TRUE(actionShown(1, QStringLiteral("fixMicrophone")));
    view->findChild<QPushButton*>(QStringLiteral("fixMicrophone"))->click();
    EXPECT_EQ(services.calls.last(), QStringLiteral("fix:Microphone"));

    services.mic = Mic::authorized;
    services.trusted = true;
    clock.advance(1500ms);
    EXPECT_TRUE(stepDone(1));
    EXPECT_TRUE(stepDone(2));
    EXPECT_EQ(closeText(), QStringLiteral("Start Dictating"));

    // The model file goes away while the window is open.
    QFile::remove(store.config().modelPath);
    clock.advance(1500ms);
    EXPECT_FALSE(stepDone(3));
    EXPECT_TRUE(actionShown(3, QStringLiteral("download")));
    EXPECT_EQ(closeText(), QStringLiteral("Finish Later"));
}

TEST_F(WelcomeViewTest, ModelStepFollowsModelPathOnly)
{
    open();
    EXPECT_FALSE(stepDone(3));
    const QString compact = WhisperModel::firstLaunchModel().path();
    touch(compact);  // installed, but not the configured model
    view->refresh();
    EXPECT_FALSE(stepDone(3));

    Config c = store.config();
    c.modelPath = compact;
    store.setConfig(c);
    EXPECT_TRUE(stepDone(3));
}

TEST_F(WelcomeViewTest, DownloadShowsItsProgressAsATruncatedPercentage)
{
    StallingServer server;
    server.length = 1000;
    server.sent = 999;
    ASSERT_TRUE(server.listen());
    ScopedEnv repository("SAYVANE_MODEL_REPOSITORY_URL", server.repositoryUrl());
    open();

    view->findChild<QPushButton*>(QStringLiteral("download"))->click();
    const QString name = QStringLiteral("ggml-large-v3-turbo-q5_0.bin");
    ASSERT_TRUE(downloader.progress().contains(name));
    ASSERT_TRUE(waitUntil([&] { return downloader.progress().value(name) > 0.99; }));
    EXPECT_FALSE(actionShown(3, QStringLiteral("download")));
    EXPECT_TRUE(actionShown(3, QStringLiteral("downloadProgress")));
    EXPECT_EQ(step(3)->findChild<QLabel*>(QStringLiteral("percent"))->text(), QStringLiteral("99%"));
}

TEST_F(WelcomeViewTest, ClosingButtonCallsOnDone)
{
    open();
    int signalled = 0;
    QObject::connect(view.get(), &WelcomeView::done, [&] { ++signalled; });
    view->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(signalled, 1);
    EXPECT_TRUE(view->isVisible());  // closing the window is the owner's business

    bool boldKey = false;
    for (QLabel* label : view->findChildren<QLabel*>())
        boldKey = boldKey || label->text().contains(QStringLiteral("<b>") + PlatformTexts::welcomeHoldKey() + "</b>");
    EXPECT_TRUE(boldKey);
}

}  // namespace
}  // namespace sayvane::test
