#include "WindowsFixture.h"

#include "config/ConfigStore.h"
#include "config/ReplacementFile.h"
#include "core/ManualClock.h"
#include "core/Paths.h"
#include "core/PlatformTexts.h"
#include "core/RecentWindows.h"
#include "models/ModelDownloader.h"
#include "models/ModelTimings.h"
#include "models/WhisperModel.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/http/LocalHttpServer.h"
#include "support/http/ServiceStandIn.h"
#include "transcription/WhisperEngine.h"
#include "transcription/WhisperEngineControl.h"
#include "transcription/WhisperServerLocator.h"
#include "ui/SettingsView.h"
#include "ui/settings/AutostartEntry.h"
#include "ui/settings/DictationPage.h"
#include "ui/settings/EnginePage.h"
#include "ui/settings/FormStyle.h"
#include "ui/settings/GeneralPage.h"
#include "ui/settings/InlineConfirmation.h"
#include "ui/settings/ReplacementsPage.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "config/KeyBinding.h"
#include "ui/settings/KeyRecorderField.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;

class SettingsViewTest : public ::testing::Test, protected WindowParts {
protected:
    void open()
    {
        view = std::make_unique<SettingsView>(store, engineControl, downloader, installer, services, clock);
        view->show();
    }

    void configure(const std::function<void(Config&)>& change)
    {
        Config c = store.config();
        change(c);
        store.setConfig(c);
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        T* widget = view->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // A named child of a named row (model rows share their children's names).
    template <typename T = QWidget>
    T* inRow(const QString& row, const QString& name) const
    {
        QWidget* r = find(row);
        T* widget = r ? r->findChild<T*>(name) : nullptr;
        EXPECT_NE(widget, nullptr) << row.toStdString() << "/" << name.toStdString();
        return widget;
    }
    bool visible(const QString& name) const { return shown(find(name), view.get()); }
    // Picks a service as the user does, confirming a move off the computer.
    void chooseService(TranscriptionProvider provider)
    {
        choose(find<QComboBox>(QStringLiteral("servicePicker")), int(allTranscriptionProviders().indexOf(provider)));
        auto* confirmation = find<InlineConfirmation>(QStringLiteral("cloudConfirmation"));
        if (confirmation->isAsking())
            confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    }
    bool visibleIn(const QString& row, const QString& name) const { return shown(inRow(row, name), view.get()); }
    QString text(const QString& name) const
    {
        auto* label = find<QLabel>(name);
        return label ? label->text() : QString();
    }

    std::unique_ptr<SettingsView> view;
};

// ---------------------------------------------------------------- sections

struct ProviderCase {
    TranscriptionProvider provider;
    bool local;
    bool baseURL;
    const char* modelPlaceholder;
    QString footer;
};

TEST_F(SettingsViewTest, AnUnreadableSettingsFileIsSaidAtTheTopUntilAcknowledged)
{
    open();
    EXPECT_FALSE(visible(QStringLiteral("loadProblemBanner"))) << "nothing to say for a good file";

    QDir().mkpath(QFileInfo(Config::configURL()).absolutePath());
    {
        QFile file(Config::configURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[1, 2");
    }
    ConfigStore unreadable;
    ASSERT_FALSE(unreadable.loadProblem().isEmpty());
    SettingsView told(unreadable, engineControl, downloader, installer, services, clock);
    told.show();
    auto* banner = told.findChild<QWidget*>(QStringLiteral("loadProblemBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(told.findChild<QLabel*>(QStringLiteral("loadProblem"))->text(), unreadable.loadProblem());
    told.findChild<QPushButton*>(QStringLiteral("dismissLoadProblem"))->click();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(unreadable.loadProblem().isEmpty());
}

TEST_F(SettingsViewTest, AChangeThatWasNotSavedIsSaidAtTheTopUntilASaveWorks)
{
    // config.json is a link whose target stops being a regular file.
    const QString target = QFileInfo(Config::configURL()).absolutePath() + QStringLiteral("/elsewhere.json");
    QDir(QFileInfo(Config::configURL()).absolutePath()).removeRecursively();
    ASSERT_TRUE(writeFile(target, "{}", 0600));
    ASSERT_TRUE(QFile::link(target, Config::configURL()));
    ConfigStore linked;
    SettingsView view(linked, engineControl, downloader, installer, services, clock);
    view.show();
    auto* banner = view.findChild<QWidget*>(QStringLiteral("loadProblemBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isVisible());

    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QDir().mkpath(target));
    Config c = linked.config();
    c.language = QStringLiteral("de");
    linked.setConfig(c);
    EXPECT_TRUE(banner->isVisible());
    auto* saveProblem = view.findChild<QLabel*>(QStringLiteral("saveProblem"));
    EXPECT_TRUE(saveProblem->text().startsWith(QStringLiteral("Your change was not saved: config.json is a link to ")))
        << saveProblem->text().toStdString();
    EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("loadProblem"))->isVisible());

    // Once the target is a file again, the next change is saved and the banner goes.
    ASSERT_TRUE(QDir(target).removeRecursively());
    c.language = QStringLiteral("fr");
    linked.setConfig(c);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(Config::fromJson(readFile(target))->language, QStringLiteral("fr"));
}

TEST_F(SettingsViewTest, SectionsAndFieldsFollowTheProvider)
{
    open();
    const ProviderCase cases[] = {
        {TranscriptionProvider::openai, false, false, "whisper-1",
         QStringLiteral("Your audio is sent to OpenAI for transcription. Keys are stored in Sayvane's config file, "
                        "readable only by your user account.")},
        {TranscriptionProvider::custom, false, true, "whisper-1",
         QStringLiteral("Your audio is sent to Custom (OpenAI-compatible) for transcription. Keys are stored in "
                        "Sayvane's config file, readable only by your user account.")},
        {TranscriptionProvider::groq, false, false, "whisper-large-v3-turbo",
         QStringLiteral("Your audio is sent to Groq for transcription. Keys are stored in Sayvane's config file, "
                        "readable only by your user account.")},
        {TranscriptionProvider::local, true, false, "", PlatformTexts::localPrivacy()},
    };
    for (const ProviderCase& c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString());
        // Picked in the form, as the user does.
        chooseService(c.provider);
        EXPECT_EQ(store.config().provider, c.provider);

        EXPECT_EQ(visible(QStringLiteral("modelSection")), c.local);
        EXPECT_EQ(visible(QStringLiteral("engineSection")), c.local);
        EXPECT_EQ(visible(QStringLiteral("apiKeyRow")), !c.local);
        EXPECT_EQ(visible(QStringLiteral("apiModelRow")), !c.local);
        EXPECT_EQ(visible(QStringLiteral("baseURLRow")), c.baseURL);
        EXPECT_EQ(text(QStringLiteral("transcriptionFooter")), c.footer);
        if (!c.local) {
            EXPECT_EQ(find<QLineEdit>(QStringLiteral("apiModel"))->placeholderText(),
                      QString::fromUtf8(c.modelPlaceholder));
        }
    }
    // Every section but the two local ones stays.
    for (const char* header : {"Permissions", "Dictation", "Transcription", "General"}) {
        bool found = false;
        for (QLabel* label : view->findChildren<QLabel*>())
            found = found || (label->text() == QLatin1String(header) && shown(label, view.get()));
        EXPECT_TRUE(found) << header;
    }
}

TEST_F(SettingsViewTest, LeavingTheComputerForACloudServiceIsConfirmedFirst)
{
    open();
    auto* service = find<QComboBox>(QStringLiteral("servicePicker"));
    auto* confirmation = find<InlineConfirmation>(QStringLiteral("cloudConfirmation"));
    const auto pick = [&](TranscriptionProvider provider) {
        choose(service, int(allTranscriptionProviders().indexOf(provider)));
    };
    EXPECT_FALSE(shown(confirmation, view.get()));

    // Asked, saying where the audio goes; nothing changes until the answer.
    pick(TranscriptionProvider::groq);
    EXPECT_TRUE(shown(confirmation, view.get()));
    EXPECT_EQ(confirmation->findChild<QLabel*>(QStringLiteral("question"))->text(),
              QStringLiteral("Audio will leave this computer: each recording is sent to Groq over the internet for "
                             "transcription."));
    EXPECT_EQ(confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->text(), QStringLiteral("Use Groq"));
    EXPECT_EQ(store.config().provider, TranscriptionProvider::local);
    EXPECT_TRUE(visible(QStringLiteral("engineSection")));

    // "Cancel": still on the computer, the picker back on it.
    confirmation->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_EQ(store.config().provider, TranscriptionProvider::local);
    EXPECT_EQ(service->currentIndex(), int(allTranscriptionProviders().indexOf(TranscriptionProvider::local)));
    EXPECT_FALSE(shown(confirmation, view.get()));

    // Back to the computer while asked: the question goes, nothing is written.
    pick(TranscriptionProvider::openai);
    pick(TranscriptionProvider::local);
    EXPECT_FALSE(shown(confirmation, view.get()));
    EXPECT_EQ(store.config().provider, TranscriptionProvider::local);

    // Confirmed once: switched. Between cloud services nothing is asked.
    pick(TranscriptionProvider::openai);
    confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_EQ(store.config().provider, TranscriptionProvider::openai);
    pick(TranscriptionProvider::groq);
    EXPECT_FALSE(shown(confirmation, view.get()));
    EXPECT_EQ(store.config().provider, TranscriptionProvider::groq);
}

TEST_F(SettingsViewTest, ShowSectionScrollsItsPageToTheTop)
{
    configure([](Config& c) { c.provider = TranscriptionProvider::local; });
    open();
    view->resize(view->sizeHint());
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // At the top, or, for the last sections, wholly in view at the end.
    const auto atTop = [&](SettingsSection section) {
        QWidget* page = view->sectionPage(section);
        const int y = page->mapTo(view->scrollArea()->viewport(), QPoint(0, 0)).y();
        const bool whole = y >= 0 && y + page->height() <= view->scrollArea()->viewport()->height();
        return qAbs(y) <= 20 || (bar->value() == bar->maximum() && whole);
    };
    ASSERT_GT(bar->maximum(), 0) << "the form is taller than the window";
    for (SettingsSection section :
         {SettingsSection::engine, SettingsSection::dictation, SettingsSection::model, SettingsSection::permissions}) {
        view->showSection(section);
        EXPECT_TRUE(atTop(section)) << int(section) << " scrolled to " << bar->value();
    }
    EXPECT_EQ(bar->value(), 0);
    // Without the local engine its sections are gone: the service stands in.
    configure([](Config& c) { c.provider = TranscriptionProvider::groq; });
    view->showSection(SettingsSection::engine);
    EXPECT_TRUE(atTop(SettingsSection::transcription));
}

TEST_F(SettingsViewTest, FnIsNotOfferedWhereTheKeyCannotBeSeen)
{
    services.unseenKeys = {HotkeyChoice::fn};
    open();
    auto* picker = find<QComboBox>(QStringLiteral("hotkeyPicker"));
    auto* model = qobject_cast<QStandardItemModel*>(picker->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(int(allHotkeyChoices().indexOf(HotkeyChoice::fn)))->isEnabled());
    EXPECT_TRUE(model->item(int(allHotkeyChoices().indexOf(HotkeyChoice::rightAlt)))->isEnabled());
    EXPECT_TRUE(visible(QStringLiteral("fnUnavailable")));
    EXPECT_EQ(text(QStringLiteral("fnUnavailable")), PlatformTexts::fnNotSeen());

    services.unseenKeys.clear();
    view.reset();
    open();
    EXPECT_FALSE(visible(QStringLiteral("fnUnavailable")));
}

TEST_F(SettingsViewTest, ActivationModeShowsItsOwnSliderAndHint)
{
    open();
    EXPECT_TRUE(visible(QStringLiteral("minHoldRow")));
    EXPECT_FALSE(visible(QStringLiteral("maxDictationRow")));
    EXPECT_EQ(text(QStringLiteral("activationHint")),
              QStringLiteral("Keep the key held while you speak; release to insert the text."));

    find<QAbstractButton>(QStringLiteral("activation:toggle"))->click();
    EXPECT_EQ(store.config().activationMode, ActivationMode::toggle);
    EXPECT_FALSE(visible(QStringLiteral("minHoldRow")));
    EXPECT_TRUE(visible(QStringLiteral("maxDictationRow")));
    EXPECT_EQ(text(QStringLiteral("activationHint")),
              QStringLiteral("Press once to start, speak as long as you like, press again to finish. "
                             "Click \u2715 on the pill to discard."));
}

TEST_F(SettingsViewTest, FnTipOnlyForTheFnKey)
{
    open();
    auto* picker = find<QComboBox>(QStringLiteral("hotkeyPicker"));
    ASSERT_EQ(picker->count(), 4);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Right Alt"));
    for (HotkeyChoice key : allHotkeyChoices()) {
        choose(picker, int(allHotkeyChoices().indexOf(key)));
        EXPECT_EQ(store.config().hotkey, key);
        EXPECT_EQ(visible(QStringLiteral("fnGlobeTip")), key == HotkeyChoice::fn) << rawValue(key).toStdString();
    }
    EXPECT_EQ(text(QStringLiteral("fnGlobeTip")), PlatformTexts::fnGlobeTip());
}

// Key events as the window system gives them: the native scan code is the
// evdev code + 8.
void sendKey(QWidget* to, QEvent::Type type, int evdevCode, Qt::Key key = Qt::Key_unknown)
{
    QKeyEvent event(type, key, Qt::NoModifier, quint32(evdevCode + 8), 0, 0);
    QApplication::sendEvent(to, &event);
}

TEST_F(SettingsViewTest, TheRecorderTakesTheKeysPressedAndWarnsBeforeALetter)
{
    services.takenKeys = {QStringLiteral("Ctrl+Alt+Space")};
    open();
    auto* recorder = find<KeyRecorderField>(QStringLiteral("firstKeyRecorder"));
    EXPECT_EQ(recorder->text(), QStringLiteral("Right Alt"));
    recorder->click();
    EXPECT_EQ(recorder->text(), QStringLiteral("Press the key you want…"));
    EXPECT_EQ(services.calls, QStringList{"pause keys"});
    sendKey(recorder, QEvent::KeyPress, 29, Qt::Key_Control);
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+…"));
    sendKey(recorder, QEvent::KeyPress, 57, Qt::Key_Space);
    EXPECT_EQ(recorder->text(), QStringLiteral("Ctrl+Space"));
    sendKey(recorder, QEvent::KeyRelease, 57, Qt::Key_Space);
    sendKey(recorder, QEvent::KeyRelease, 29, Qt::Key_Control);
    EXPECT_EQ(KeyBinding::listText(store.config().bindings()), QStringLiteral("Ctrl+Space:hold"));
    EXPECT_EQ(services.calls, QStringList({"pause keys", "resume keys"}));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("hotkeyPicker"))->currentIndex(), -1);

    // A letter alone is taken only after "Use it anyway".
    recorder->click();
    sendKey(recorder, QEvent::KeyPress, 30, Qt::Key_A);
    sendKey(recorder, QEvent::KeyRelease, 30, Qt::Key_A);
    EXPECT_TRUE(recorder->note()->isVisibleTo(recorder->window()));
    EXPECT_EQ(KeyBinding::listText(store.config().bindings()), QStringLiteral("Ctrl+Space:hold"));
    find<QPushButton>(QStringLiteral("keyRecorderAnyway"))->click();
    EXPECT_EQ(KeyBinding::listText(store.config().bindings()), QStringLiteral("A:hold"));

    // Escape cancels; the second key gets its own mode and can go again.
    recorder->click();
    sendKey(recorder, QEvent::KeyPress, 1, Qt::Key_Escape);
    EXPECT_EQ(recorder->text(), QStringLiteral("A"));
    EXPECT_FALSE(recorder->isRecording());
    auto* second = find<KeyRecorderField>(QStringLiteral("secondKeyRecorder"));
    second->click();
    sendKey(second, QEvent::KeyPress, 183);
    sendKey(second, QEvent::KeyRelease, 183);
    EXPECT_EQ(KeyBinding::listText(store.config().bindings()), QStringLiteral("A:hold, F13:toggle"));
    find<QPushButton>(QStringLiteral("secondKeyRemove"))->click();
    EXPECT_EQ(KeyBinding::listText(store.config().bindings()), QStringLiteral("A:hold"));

    // A key the desktop already uses is warned about too.
    recorder->click();
    for (int code : {29, 56, 57})
        sendKey(recorder, QEvent::KeyPress, code);
    for (int code : {57, 56, 29})
        sendKey(recorder, QEvent::KeyRelease, code);
    EXPECT_EQ(recorder->note()->findChild<QLabel*>()->text(),
              QStringLiteral("Ctrl+Alt+Space is already taken by another program"));
}

TEST_F(SettingsViewTest, WhereKeysAreNotGrabbedTheyAreSaidToReachTheApplication)
{
    services.grabbing = false;
    open();
    EXPECT_FALSE(visible(QStringLiteral("keysReachApplications")));
    configure([](Config& c) { c.setBindings({*KeyBinding::parse("Ctrl+Space:hold")}); });
    EXPECT_TRUE(visible(QStringLiteral("keysReachApplications")));
}

TEST_F(SettingsViewTest, WhereTheDesktopDecidesTheKeysItsSettingsOpenFromBesideThem)
{
    open();
    EXPECT_FALSE(visible(QStringLiteral("changeKeysInDesktop")));
    // Bound a moment after the start: seen when the window shows again.
    services.keysInDesktop = true;
    view->hide();
    view->show();
    ASSERT_TRUE(visible(QStringLiteral("changeKeysInDesktop")));
    find<QPushButton>(QStringLiteral("changeKeysInDesktop"))->click();
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("changeKeysInDesktop")});
}

TEST_F(SettingsViewTest, AKeyThatIsAltGrInTheLayoutGetsANoteSuggestingAnother)
{
    services.altGrKeys = {HotkeyChoice::rightAlt};
    open();
    EXPECT_TRUE(visible(QStringLiteral("altGrNote")));
    EXPECT_TRUE(text(QStringLiteral("altGrNote")).contains(QStringLiteral("Right Ctrl")));
    auto* picker = find<QComboBox>(QStringLiteral("hotkeyPicker"));
    choose(picker, int(allHotkeyChoices().indexOf(HotkeyChoice::rightCtrl)));
    EXPECT_FALSE(visible(QStringLiteral("altGrNote")));
    choose(picker, int(allHotkeyChoices().indexOf(HotkeyChoice::rightAlt)));
    EXPECT_TRUE(visible(QStringLiteral("altGrNote")));

    // The layout changed while the window was closed.
    services.altGrKeys.clear();
    view->hide();
    view->show();
    EXPECT_FALSE(visible(QStringLiteral("altGrNote")));
}

TEST_F(SettingsViewTest, EnglishOnlyWarningFollowsModelAndLanguage)
{
    configure([](Config& c) {
        c.modelPath = WhisperModel::pathFor(QStringLiteral("ggml-small.en.bin"));
        c.language = QStringLiteral("en");
    });
    open();
    EXPECT_FALSE(visible(QStringLiteral("englishOnlyWarningRow")));

    auto* languages = find<QComboBox>(QStringLiteral("languagePicker"));
    ASSERT_EQ(languages->count(), 29);
    choose(languages, 0);
    EXPECT_EQ(store.config().language, QStringLiteral("auto"));
    EXPECT_TRUE(visible(QStringLiteral("englishOnlyWarningRow")));
    EXPECT_TRUE(text(QStringLiteral("englishOnlyWarning"))
                    .startsWith(QStringLiteral("The current model (ggml-small.en.bin) is English-only.")));
}

// ---------------------------------------------------------------- writing

TEST_F(SettingsViewTest, ApiKeyEditsTheChosenProvidersEntryAndIsMasked)
{
    configure([](Config& c) { c.provider = TranscriptionProvider::groq; });
    open();
    auto* key = find<QLineEdit>(QStringLiteral("apiKey"));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(key->placeholderText().endsWith(QStringLiteral("\u2026")));

    QTest::keyClicks(key, QStringLiteral("gsk_one"));
    EXPECT_EQ(store.config().apiKeys.value(QStringLiteral("groq")), QStringLiteral("gsk_one"));
    EXPECT_FALSE(store.config().apiKeys.contains(QStringLiteral("openai")));

    auto* service = find<QComboBox>(QStringLiteral("servicePicker"));
    choose(service, int(allTranscriptionProviders().indexOf(TranscriptionProvider::openai)));
    EXPECT_EQ(key->text(), QString());  // no OpenAI entry yet
    QTest::keyClicks(key, QStringLiteral("sk-two"));
    EXPECT_EQ(store.config().apiKeys.value(QStringLiteral("openai")), QStringLiteral("sk-two"));
    EXPECT_EQ(store.config().apiKeys.value(QStringLiteral("groq")), QStringLiteral("gsk_one"));

    choose(service, int(allTranscriptionProviders().indexOf(TranscriptionProvider::groq)));
    EXPECT_EQ(key->text(), QStringLiteral("gsk_one"));

    // Emptying the field keeps an empty entry.
    key->selectAll();
    QTest::keyClick(key, Qt::Key_Backspace);
    ASSERT_TRUE(store.config().apiKeys.contains(QStringLiteral("groq")));
    EXPECT_EQ(store.config().apiKeys.value(QStringLiteral("groq")), QString());
    EXPECT_EQ(store.config().apiKeys.value(QStringLiteral("openai")), QStringLiteral("sk-two"));
}

TEST_F(SettingsViewTest, TheBaseURLIsStoredInItsNormalFormAndShowsItsEndpoint)
{
    configure([](Config& c) { c.provider = TranscriptionProvider::custom; });
    open();
    auto* base = find<QLineEdit>(QStringLiteral("baseURL"));
    base->setFocus();
    QTest::keyClicks(base, QStringLiteral("http://gpu.example:8000/v1/audio/transcriptions/"));
    // Kept as typed while typing.
    EXPECT_EQ(store.config().customBaseURL, QStringLiteral("http://gpu.example:8000/v1/audio/transcriptions/"));
    QTest::keyClick(base, Qt::Key_Return);
    EXPECT_EQ(store.config().customBaseURL, QStringLiteral("http://gpu.example:8000/v1"));
    EXPECT_EQ(base->text(), QStringLiteral("http://gpu.example:8000/v1"));
    EXPECT_TRUE(visible(QStringLiteral("endpointNote")));
    EXPECT_EQ(text(QStringLiteral("endpointNote")),
              QStringLiteral("Recordings are sent to http://gpu.example:8000/v1/audio/transcriptions"));

    // Groq's minimum billing is said where Groq is chosen, and only there.
    EXPECT_FALSE(visible(QStringLiteral("costNote")));
    chooseService(TranscriptionProvider::groq);
    EXPECT_TRUE(visible(QStringLiteral("costNote")));
    EXPECT_TRUE(text(QStringLiteral("costNote")).contains(QStringLiteral("at least 10 seconds")));
    EXPECT_TRUE(text(QStringLiteral("endpointNote")).endsWith(QStringLiteral("/openai/v1/audio/transcriptions")));
}

TEST_F(SettingsViewTest, TestConnectionSaysWhatItFoundAndOffersTheModels)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    ServiceStandIn speaches(ServiceStandIn::Flavour::speaches, server);
    speaches.models = {"Systran/faster-whisper-small", "Systran/faster-whisper-medium"};
    configure([&](Config& c) {
        c.provider = TranscriptionProvider::custom;
        c.customBaseURL = server.baseUrl();
    });
    open();
    auto* picker = find<QComboBox>(QStringLiteral("modelPicker"));
    EXPECT_FALSE(shown(picker, view.get()));
    find<QPushButton>(QStringLiteral("testConnection"))->click();
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("connectionResult")).contains(QStringLiteral("offers")); }));
    EXPECT_EQ(text(QStringLiteral("connectionResult")),
              QStringLiteral("Custom (OpenAI-compatible) is reachable and offers 2 model(s). No API key is needed. "
                             "Its health check says it is well."));
    ASSERT_TRUE(shown(picker, view.get()));
    ASSERT_EQ(picker->count(), 2);
    choose(picker, 1);
    EXPECT_EQ(store.config().apiModelOverride, QStringLiteral("Systran/faster-whisper-medium"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("apiModel"))->text(), QStringLiteral("Systran/faster-whisper-medium"));

    // Another address: the answer was about the old one, and goes. A server
    // that lists nothing leaves the field free text.
    LocalHttpServer bare;
    ASSERT_TRUE(bare.listen());
    configure([&](Config& c) { c.customBaseURL = bare.baseUrl() + "/inference"; });
    EXPECT_EQ(text(QStringLiteral("connectionResult")), QString());
    EXPECT_FALSE(shown(picker, view.get()));
    find<QPushButton>(QStringLiteral("testConnection"))->click();
    ASSERT_TRUE(
        waitUntil([&] { return text(QStringLiteral("connectionResult")).contains(QStringLiteral("lists no")); }));
    EXPECT_FALSE(shown(picker, view.get()));
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("apiModel"))->isEnabled());

    // The server gone, and a service reached without its key: each in words.
    bare.close();
    find<QPushButton>(QStringLiteral("testConnection"))->click();
    ASSERT_TRUE(
        waitUntil([&] { return text(QStringLiteral("connectionResult")).startsWith(QStringLiteral("Cannot")); }));
    EXPECT_TRUE(text(QStringLiteral("connectionResult"))
                    .startsWith(QStringLiteral("Cannot reach Custom (OpenAI-compatible): Connection refused")))
        << text(QStringLiteral("connectionResult")).toStdString();
    LocalHttpServer cloud;
    ASSERT_TRUE(cloud.listen());
    ServiceStandIn openai(ServiceStandIn::Flavour::openai, cloud);
    test::ScopedEnv openaiBase("SAYVANE_OPENAI_BASE_URL", (cloud.baseUrl() + QStringLiteral("/v1")).toUtf8());
    configure([&](Config& c) {
        c.provider = TranscriptionProvider::openai;
        c.apiKeys.remove(QStringLiteral("openai"));
    });
    find<QPushButton>(QStringLiteral("testConnection"))->click();
    ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("connectionResult")).contains(QStringLiteral("key")); }));
    EXPECT_EQ(text(QStringLiteral("connectionResult")), QStringLiteral("OpenAI is reachable and needs an API key."));
}

TEST_F(SettingsViewTest, ASecondServiceOnTheInternetIsConfirmedFirstAndHasItsOwnKey)
{
    open();
    auto* fallback = find<QComboBox>(QStringLiteral("fallbackPicker"));
    auto* confirmation = find<InlineConfirmation>(QStringLiteral("fallbackConfirmation"));
    const auto pick = [&](TranscriptionProvider provider) { choose(fallback, fallback->findData(rawValue(provider))); };
    // The chosen service is not offered as its own second one.
    EXPECT_EQ(fallback->findData(rawValue(TranscriptionProvider::local)), -1);
    EXPECT_EQ(fallback->currentIndex(), 0);

    // Cancelled: nothing is set, so no recording can go there.
    pick(TranscriptionProvider::openai);
    EXPECT_TRUE(shown(confirmation, view.get()));
    EXPECT_EQ(confirmation->findChild<QLabel*>(QStringLiteral("question"))->text(),
              QStringLiteral("Audio will leave this computer when On-device (private) fails: such a recording is "
                             "sent to OpenAI over the internet for transcription."));
    EXPECT_EQ(store.config().fallbackProvider, std::nullopt);
    confirmation->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_EQ(store.config().fallbackProvider, std::nullopt);
    EXPECT_EQ(fallback->currentIndex(), 0);
    EXPECT_FALSE(visible(QStringLiteral("fallbackApiKeyRow")));

    // Confirmed: set, with its own key and (for a custom server) its address.
    pick(TranscriptionProvider::custom);
    confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_EQ(store.config().fallbackProvider, TranscriptionProvider::custom);
    EXPECT_TRUE(visible(QStringLiteral("fallbackApiKeyRow")));
    EXPECT_TRUE(visible(QStringLiteral("baseURLRow")));
    EXPECT_TRUE(visible(QStringLiteral("testConnectionRow")));
    EXPECT_FALSE(visible(QStringLiteral("apiKeyRow")));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("fallbackApiKey")), QStringLiteral("team-key"));
    EXPECT_EQ(store.config().apiKeys.value(QStringLiteral("custom")), QStringLiteral("team-key"));

    // The reverse, the team server first and the engine second, asks nothing.
    chooseService(TranscriptionProvider::custom);
    pick(TranscriptionProvider::local);
    EXPECT_FALSE(shown(confirmation, view.get()));
    EXPECT_EQ(store.config().fallbackProvider, TranscriptionProvider::local);
    EXPECT_FALSE(visible(QStringLiteral("fallbackApiKeyRow")));
}

TEST_F(SettingsViewTest, SliderValueTexts)
{
    EXPECT_EQ(DictationPage::minHoldText(0.3), QStringLiteral("0.30s"));
    EXPECT_EQ(DictationPage::minHoldText(0.25), QStringLiteral("0.25s"));
    EXPECT_EQ(DictationPage::minHoldText(0.0), QStringLiteral("0.00s"));
    EXPECT_EQ(DictationPage::maxDictationText(90), QStringLiteral("1m 30s"));
    EXPECT_EQ(DictationPage::maxDictationText(150), QStringLiteral("2m 30s"));
    EXPECT_EQ(DictationPage::maxDictationText(300), QStringLiteral("5m 0s"));
    EXPECT_EQ(DictationPage::maxDictationText(60), QStringLiteral("1m 0s"));
}

TEST_F(SettingsViewTest, SlidersWriteInTheirStepsAndShowTheValue)
{
    configure([](Config& c) {
        c.minHoldSeconds = 0.3;
        c.maxDictationSeconds = 90;
    });
    open();
    EXPECT_EQ(text(QStringLiteral("minHoldValue")), QStringLiteral("0.30s"));
    EXPECT_EQ(text(QStringLiteral("maxDictationValue")), QStringLiteral("1m 30s"));

    auto* hold = find<QSlider>(QStringLiteral("minHoldSlider"));
    EXPECT_EQ(hold->value(), 6);
    hold->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_DOUBLE_EQ(store.config().minHoldSeconds, 0.35);
    EXPECT_EQ(text(QStringLiteral("minHoldValue")), QStringLiteral("0.35s"));
    hold->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(store.config().minHoldSeconds, 1.0);

    auto* cap = find<QSlider>(QStringLiteral("maxDictationSlider"));
    cap->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_DOUBLE_EQ(store.config().maxDictationSeconds, 300.0);
    EXPECT_EQ(text(QStringLiteral("maxDictationValue")), QStringLiteral("5m 0s"));
    cap->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(store.config().maxDictationSeconds, 60.0);
}

TEST_F(SettingsViewTest, TheReadyMicrophoneAndTheTailAfterRelease)
{
    configure([](Config& c) { c.keepListeningSeconds = 0.3; });
    open();
    auto* ready = find<QCheckBox>(QStringLiteral("keepMicrophoneReady"));
    EXPECT_FALSE(ready->isChecked());
    EXPECT_EQ(ready->text(), QStringLiteral("Keep the microphone ready"));
    EXPECT_TRUE(text(QStringLiteral("keepMicrophoneReadyNote")).contains(QStringLiteral("microphone stays open")));
    ready->click();
    EXPECT_TRUE(store.config().keepMicrophoneReady);

    auto* tail = find<QComboBox>(QStringLiteral("keepListeningPicker"));
    ASSERT_EQ(tail->count(), 3);
    EXPECT_EQ(tail->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(tail->itemText(2), QStringLiteral("0.5 s"));
    EXPECT_EQ(tail->currentIndex(), 1) << "a value set by hand shows as the nearest choice";
    choose(tail, 2);
    EXPECT_DOUBLE_EQ(store.config().keepListeningSeconds, 0.5);
    choose(tail, 0);
    EXPECT_DOUBLE_EQ(store.config().keepListeningSeconds, 0.0);
    // Both show in either activation mode.
    find<QAbstractButton>(QStringLiteral("activation:toggle"))->click();
    EXPECT_TRUE(visible(QStringLiteral("keepListeningPicker")));
    EXPECT_TRUE(visible(QStringLiteral("keepMicrophoneReady")));
}

TEST_F(SettingsViewTest, FieldsAndSwitchesWriteTheStoreOnEveryChange)
{
    ScopedEnv host("SAYVANE_UPDATE_HOST", "https://updates.example.org");
    open();
    QTest::keyClicks(find<QPlainTextEdit>(QStringLiteral("customVocabulary")), QStringLiteral("Orv"));
    EXPECT_EQ(store.config().customVocabulary, QStringLiteral("Orv"));

    find<QCheckBox>(QStringLiteral("removeFillerWords"))->click();
    EXPECT_TRUE(store.config().removeFillerWords);
    find<QCheckBox>(QStringLiteral("playSoundCues"))->click();
    EXPECT_TRUE(store.config().playSoundCues);
    find<QCheckBox>(QStringLiteral("checkForUpdates"))->click();
    EXPECT_FALSE(store.config().checkForUpdates);

    auto* idle = find<QComboBox>(QStringLiteral("idleUnloadPicker"));
    ASSERT_EQ(idle->count(), 5);
    EXPECT_EQ(idle->itemText(4), QStringLiteral("1 hour"));
    choose(idle, 4);
    EXPECT_EQ(store.config().idleUnloadMinutes, 60);

    // Engine threads: Automatic first, then fixed counts.
    auto* threads = find<QComboBox>(QStringLiteral("engineThreadsPicker"));
    EXPECT_TRUE(threads->itemText(0).startsWith(QStringLiteral("Automatic (")));
    choose(threads, threads->findData(qint64{4}));
    EXPECT_EQ(store.config().engineThreads, 4);
    choose(threads, 0);
    EXPECT_EQ(store.config().engineThreads, 0);
    find<QCheckBox>(QStringLiteral("fasterShortDictations"))->click();
    EXPECT_TRUE(store.config().fasterShortDictations);

    auto* path = find<QLineEdit>(QStringLiteral("whisperServerPath"));
    QTest::keyClicks(path, QStringLiteral("/opt/w"));
    EXPECT_EQ(store.config().whisperServerPath, QStringLiteral("/opt/w"));
    // "Choose…": a cancelled chooser changes nothing, a pick is the path.
    find<QPushButton>(QStringLiteral("chooseServer"))->click();
    EXPECT_EQ(services.calls.last(), QStringLiteral("choose:Choose whisper-server"));
    EXPECT_EQ(store.config().whisperServerPath, QStringLiteral("/opt/w"));
    services.chosenProgram = QStringLiteral("/opt/whisper/bin/whisper-server");
    find<QPushButton>(QStringLiteral("chooseServer"))->click();
    EXPECT_EQ(store.config().whisperServerPath, services.chosenProgram);
    EXPECT_EQ(path->text(), services.chosenProgram);

    find<QCheckBox>(QStringLiteral("addSpaceAfterDictation"))->click();
    EXPECT_TRUE(store.config().addSpaceAfterDictation);

    // The port takes plain integers; other text leaves it alone.
    auto* port = find<QLineEdit>(QStringLiteral("serverPort"));
    EXPECT_EQ(port->text(), QStringLiteral("8698"));
    port->selectAll();
    QTest::keyClicks(port, QStringLiteral("9100"));
    EXPECT_EQ(store.config().serverPort, 9100);
    QTest::keyClicks(port, QStringLiteral("x"));
    EXPECT_EQ(store.config().serverPort, 9100);
    emit port->editingFinished();
    EXPECT_EQ(port->text(), QStringLiteral("9100"));

    // A change from elsewhere shows up in the form.
    configure([](Config& c) { c.serverPort = 12000; });
    EXPECT_EQ(port->text(), QStringLiteral("12000"));
}

// ---------------------------------------------------------------- permissions

TEST_F(SettingsViewTest, TheKeyboardAccessRowSaysWhatItChecksAndFollowsTheTicker)
{
    services.trusted = false;
    services.device.reset();
    open();
    const QString row = QStringLiteral("keyboardAccessRow");
    EXPECT_EQ(inRow<QLabel>(row, QStringLiteral("detail"))->text(), QStringLiteral("Missing: the test's keyboard"));
    EXPECT_FALSE(inRow(row, QStringLiteral("icon"))->property("granted").toBool());
    // Access is granted outside Sayvane: the footer says how, and there is
    // nothing to click (no prompt, no relaunch), and no microphone row.
    EXPECT_EQ(text(QStringLiteral("permissionsFooter")), QStringLiteral("Join the input group."));
    EXPECT_TRUE(view->findChild<QWidget*>(row)->findChildren<QPushButton*>().isEmpty());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("microphoneRow")), nullptr);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("inputSourcePicker"))->itemText(0),
              QStringLiteral("System default (None found)"));

    // Granted meanwhile (a new login in the input group): the next tick,
    // within 2 s, shows it.
    services.trusted = true;
    services.device = QStringLiteral("USB Headset");
    clock.advance(1900ms);
    EXPECT_TRUE(visible(QStringLiteral("permissionsFooter")));
    clock.advance(100ms);
    EXPECT_EQ(inRow<QLabel>(row, QStringLiteral("detail"))->text(), QStringLiteral("Available: the test's keyboard"));
    EXPECT_TRUE(inRow(row, QStringLiteral("icon"))->property("granted").toBool());
    EXPECT_FALSE(visible(QStringLiteral("permissionsFooter")));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("inputSourcePicker"))->itemText(0),
              QStringLiteral("System default (USB Headset)"));
}

// ---------------------------------------------------------------- models

TEST_F(SettingsViewTest, ModelRowsShowDownloadUseAndInUse)
{
    const WhisperModel& small = *WhisperModel::find(QStringLiteral("ggml-small.bin"));
    const WhisperModel& base = *WhisperModel::find(QStringLiteral("ggml-base.en.bin"));
    touch(small.path());
    touch(base.path());
    configure([&](Config& c) { c.modelPath = base.path(); });
    open();

    const QString smallRow = QStringLiteral("model:ggml-small.bin");
    const QString baseRow = QStringLiteral("model:ggml-base.en.bin");
    const QString turboRow = QStringLiteral("model:ggml-large-v3-turbo.bin");
    EXPECT_TRUE(visibleIn(turboRow, QStringLiteral("download")));
    EXPECT_FALSE(visibleIn(turboRow, QStringLiteral("use")));
    EXPECT_TRUE(visibleIn(baseRow, QStringLiteral("inUse")));
    EXPECT_FALSE(visibleIn(baseRow, QStringLiteral("use")));
    EXPECT_TRUE(visibleIn(smallRow, QStringLiteral("use")));
    EXPECT_FALSE(visibleIn(smallRow, QStringLiteral("download")));

    bool detailShown = false;
    for (QLabel* label : find(baseRow)->findChildren<QLabel*>())
        detailShown = detailShown || label->text() == QStringLiteral("Fastest, lighter accuracy \u00B7 148 MB");
    EXPECT_TRUE(detailShown);

    inRow<QPushButton>(smallRow, QStringLiteral("use"))->click();
    EXPECT_EQ(store.config().modelPath, small.path());
    EXPECT_TRUE(visibleIn(smallRow, QStringLiteral("inUse")));
    EXPECT_TRUE(visibleIn(baseRow, QStringLiteral("use")));

    // The folder is named beside the button that opens it.
    EXPECT_EQ(find<QLabel>(QStringLiteral("modelsFolder"))->text(), Paths::withTilde(Config::modelsDir()));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("openModelsFolder"))->text(), QStringLiteral("Open Folder"));
    find<QPushButton>(QStringLiteral("openModelsFolder"))->click();
    emit find<QLabel>(QStringLiteral("browseModels"))->linkActivated(QStringLiteral("https://elsewhere.example/"));
    EXPECT_EQ(services.calls,
              QStringList({QStringLiteral("openModelsFolder"),
                           QStringLiteral("url:") + modelRepositoryListingURL().toString()}));
}

TEST_F(SettingsViewTest, DownloadShowsProgressThenErrorAndDownloadAgain)
{
    StallingServer stalling;
    stalling.length = 1000;
    stalling.sent = 257;
    ASSERT_TRUE(stalling.listen());
    ScopedEnv repository("SAYVANE_MODEL_REPOSITORY_URL", stalling.repositoryUrl());
    open();

    const QString row = QStringLiteral("model:ggml-small.en.bin");
    inRow<QPushButton>(row, QStringLiteral("download"))->click();
    ASSERT_TRUE(waitUntil([&] { return downloader.progress().value(QStringLiteral("ggml-small.en.bin")) > 0.2; }));
    EXPECT_TRUE(visibleIn(row, QStringLiteral("progress")));
    EXPECT_EQ(inRow<QLabel>(row, QStringLiteral("percent"))->text(), QStringLiteral("25%"));
    EXPECT_FALSE(visibleIn(row, QStringLiteral("download")));

    // A failing server: the message in red under the row, and "Download" again.
    LocalHttpServer failing;
    ASSERT_TRUE(failing.listen());
    failing.setFallback([](const HttpRequest&) { return HttpResponse::text(404, "no such file"); });
    ScopedEnv failingRepository("SAYVANE_MODEL_REPOSITORY_URL", (failing.baseUrl() + "/repo/").toUtf8());
    const QString other = QStringLiteral("model:ggml-base.en.bin");
    inRow<QPushButton>(other, QStringLiteral("download"))->click();
    ASSERT_TRUE(waitUntil([&] { return downloader.errors().contains(QStringLiteral("ggml-base.en.bin")); }));
    EXPECT_TRUE(visibleIn(other, QStringLiteral("error")));
    EXPECT_EQ(inRow<QLabel>(other, QStringLiteral("error"))->text(), QStringLiteral("Download failed (HTTP 404)"));
    EXPECT_TRUE(visibleIn(other, QStringLiteral("download")));
    EXPECT_FALSE(visibleIn(other, QStringLiteral("progress")));
    EXPECT_FALSE(visibleIn(row, QStringLiteral("error")));
}

TEST_F(SettingsViewTest, ACompletedDownloadOffersUse)
{
    StallingServer server;
    server.length = 1000;
    server.sent = 1000;  // the whole body
    ASSERT_TRUE(server.listen());
    ScopedEnv repository("SAYVANE_MODEL_REPOSITORY_URL", server.repositoryUrl());
    open();

    const QString row = QStringLiteral("model:ggml-small.bin");
    inRow<QPushButton>(row, QStringLiteral("download"))->click();
    EXPECT_TRUE(visibleIn(row, QStringLiteral("progress")));
    EXPECT_EQ(inRow<QLabel>(row, QStringLiteral("percent"))->text(), QStringLiteral("0%"));
    ASSERT_TRUE(waitUntil([&] { return downloader.progress().isEmpty(); }));
    EXPECT_TRUE(QFileInfo::exists(WhisperModel::pathFor(QStringLiteral("ggml-small.bin"))));
    EXPECT_FALSE(visibleIn(row, QStringLiteral("progress")));
    EXPECT_FALSE(visibleIn(row, QStringLiteral("download")));
    EXPECT_TRUE(visibleIn(row, QStringLiteral("use")));
}

TEST_F(SettingsViewTest, CustomModelsAreListedAndFollowTheFolder)
{
    touch(WhisperModel::pathFor(QStringLiteral("mine.bin")));
    touch(WhisperModel::pathFor(QStringLiteral("notes.txt")));
    open();
    EXPECT_EQ(view->extraModels(), QStringList({QStringLiteral("mine.bin")}));
    const QString row = QStringLiteral("custom:mine.bin");
    EXPECT_TRUE(visibleIn(row, QStringLiteral("use")));
    EXPECT_FALSE(visibleIn(row, QStringLiteral("inUse")));
    inRow<QPushButton>(row, QStringLiteral("use"))->click();
    EXPECT_EQ(store.config().modelPath, Config::modelsDir() + QStringLiteral("/mine.bin"));
    EXPECT_TRUE(visibleIn(row, QStringLiteral("inUse")));

    // The folder is watched: a file dropped in while the form is open
    // appears at once, and one removed goes.
    touch(WhisperModel::pathFor(QStringLiteral("Zeta.bin")));
    ASSERT_TRUE(waitUntil([&] { return view->findChild<QWidget*>(QStringLiteral("custom:Zeta.bin")) != nullptr; }));
    EXPECT_EQ(view->extraModels(), QStringList({QStringLiteral("Zeta.bin"), QStringLiteral("mine.bin")}));
    EXPECT_TRUE(visibleIn(QStringLiteral("custom:mine.bin"), QStringLiteral("inUse")));
    QFile::remove(WhisperModel::pathFor(QStringLiteral("Zeta.bin")));
    ASSERT_TRUE(waitUntil([&] { return view->findChild<QWidget*>(QStringLiteral("custom:Zeta.bin")) == nullptr; }));
    // A catalog file dropped in turns its row from "Download" to "Use".
    const QString tiny = QStringLiteral("model:ggml-base.en.bin");
    EXPECT_TRUE(visibleIn(tiny, QStringLiteral("download")));
    touch(WhisperModel::pathFor(QStringLiteral("ggml-base.en.bin")));
    ASSERT_TRUE(waitUntil([&] { return shown(inRow(tiny, QStringLiteral("use")), view.get()); }));
}

TEST_F(SettingsViewTest, EachMeasuredModelShowsItsTimeAndTheMeasurementsSuggestAnother)
{
    const WhisperModel& small = *WhisperModel::find(QStringLiteral("ggml-small.bin"));
    const WhisperModel& base = *WhisperModel::find(QStringLiteral("ggml-base.en.bin"));
    touch(small.path());
    touch(base.path());
    touch(WhisperModel::pathFor(QStringLiteral("mine.bin")));
    ModelTimings::record(small.path(), 1800);
    ModelTimings::record(WhisperModel::pathFor(QStringLiteral("mine.bin")), 260);
    ModelTimings::record(WhisperModel::pathFor(QStringLiteral("ggml-small.en.bin")), 900);  // not installed
    configure([&](Config& c) {
        c.modelPath = small.path();
        c.language = QStringLiteral("en");
    });
    open();
    auto timing = [&](const QString& row) {
        QLabel* label = inRow<QLabel>(row, QStringLiteral("timing"));
        return label && shown(label, view.get()) ? label->text() : QString();
    };
    EXPECT_EQ(timing(QStringLiteral("model:ggml-small.bin")), "5 s of speech take 1.8 s on this computer");
    EXPECT_EQ(timing(QStringLiteral("custom:mine.bin")), "5 s of speech take 0.3 s on this computer");
    EXPECT_EQ(timing(QStringLiteral("model:ggml-base.en.bin")), QString());   // not measured
    EXPECT_EQ(timing(QStringLiteral("model:ggml-small.en.bin")), QString());  // not installed
    auto* advice = find<QLabel>(QStringLiteral("modelAdvice"));
    EXPECT_TRUE(shown(advice, view.get()));
    EXPECT_EQ(advice->text(),
              "Small (Multilingual) takes 1.8 s for 5 s of speech on this computer: Base (English) "
              "is faster.");

    // Quick enough, with nothing larger expected to be: no advice.
    inRow<QPushButton>(QStringLiteral("custom:mine.bin"), QStringLiteral("use"))->click();
    EXPECT_FALSE(shown(advice, view.get()));
}

TEST_F(SettingsViewTest, FolderWatchStartsOnceTheModelsFolderExists)
{
    QDir(Config::modelsDir()).removeRecursively();
    open();
    touch(WhisperModel::pathFor(QStringLiteral("late.bin")));
    EXPECT_TRUE(waitUntil([&] { return view->findChild<QWidget*>(QStringLiteral("custom:late.bin")) != nullptr; }));
}

TEST_F(SettingsViewTest, AModelNotInUseCanBeDeletedAfterAConfirmation)
{
    const WhisperModel& small = *WhisperModel::find(QStringLiteral("ggml-small.bin"));
    const WhisperModel& base = *WhisperModel::find(QStringLiteral("ggml-base.en.bin"));
    touch(small.path());
    touch(base.path());
    touch(WhisperModel::pathFor(QStringLiteral("mine.bin")));
    configure([&](Config& c) { c.modelPath = base.path(); });
    open();
    const QString smallRow = QStringLiteral("model:ggml-small.bin");
    EXPECT_FALSE(visibleIn(QStringLiteral("model:ggml-base.en.bin"), QStringLiteral("delete"))) << "in use";
    EXPECT_FALSE(visibleIn(QStringLiteral("model:ggml-small.en.bin"), QStringLiteral("delete"))) << "not installed";
    auto* remove = inRow<QPushButton>(smallRow, QStringLiteral("delete"));
    EXPECT_TRUE(shown(remove, view.get()));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Delete ") + small.title);

    // Asked in the row; "Cancel" keeps the file.
    remove->click();
    auto* confirmation = find<InlineConfirmation>(QStringLiteral("deleteConfirmation"));
    EXPECT_TRUE(find(smallRow)->isAncestorOf(confirmation));
    EXPECT_TRUE(shown(confirmation, view.get()));
    EXPECT_TRUE(confirmation->findChild<QLabel*>(QStringLiteral("question"))->text().contains(small.title));
    confirmation->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_FALSE(shown(confirmation, view.get()));
    EXPECT_TRUE(QFileInfo::exists(small.path()));

    remove->click();
    confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_FALSE(QFileInfo::exists(small.path()));
    EXPECT_TRUE(visibleIn(smallRow, QStringLiteral("download")));
    EXPECT_TRUE(QFileInfo::exists(base.path()));

    // A custom model the same way; its row goes with it.
    inRow<QPushButton>(QStringLiteral("custom:mine.bin"), QStringLiteral("delete"))->click();
    confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_FALSE(QFileInfo::exists(WhisperModel::pathFor(QStringLiteral("mine.bin"))));
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("custom:mine.bin")), nullptr);
}

// ---------------------------------------------------------------- engine

TEST_F(SettingsViewTest, TheServerPathPlaceholderNamesWhereTheEngineLooks)
{
    // The folders of the real search, in its order, each once.
    const QString placeholder = EnginePage::serverPathPlaceholder();
    EXPECT_TRUE(placeholder.startsWith(QStringLiteral("Automatic \u2014 searches "))) << placeholder.toStdString();
    QStringList folders;
    for (const QString& candidate : WhisperServerLocator::serverPathCandidates(QString()))
        folders << Paths::withTilde(QFileInfo(candidate).absolutePath());
    folders.removeDuplicates();
    EXPECT_TRUE(placeholder.contains(folders.first()));
    EXPECT_TRUE(placeholder.contains(QStringLiteral("~/.local/lib/sayvane"))) << placeholder.toStdString();
    EXPECT_EQ(placeholder.endsWith(QStringLiteral(", \u2026")), folders.size() > 3);
    open();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("whisperServerPath"))->placeholderText(), placeholder);
}

TEST_F(SettingsViewTest, TheInputDeviceIsAChoiceOfTheSoundServersInputs)
{
    services.sources = {{QStringLiteral("desk"), QStringLiteral("Desk Microphone")},
                        {QStringLiteral("usb"), QStringLiteral("USB Headset")}};
    open();
    auto* picker = find<QComboBox>(QStringLiteral("inputSourcePicker"));
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("System default (Built-in Microphone)"));
    EXPECT_EQ(picker->itemText(2), QStringLiteral("USB Headset"));
    EXPECT_EQ(picker->currentIndex(), 0);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Input device"));

    choose(picker, 2);
    EXPECT_EQ(store.config().inputSource, QStringLiteral("usb"));

    // Unplugged: still shown as the choice, marked, until it is back.
    services.sources.removeLast();
    clock.advance(2s);
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(2), QStringLiteral("usb (not connected)"));
    EXPECT_EQ(picker->currentIndex(), 2);
    choose(picker, 0);
    EXPECT_EQ(store.config().inputSource, QString());
    EXPECT_EQ(picker->count(), 2);
}

TEST_F(SettingsViewTest, EngineStatusRowFollowsTheEngine)
{
    const QString model = TestHome::current()->path() + QStringLiteral("/model.bin");
    configure([&](Config& c) {
        c.whisperServerPath = helperPath(QStringLiteral("whisper-standin/whisper-server"));
        c.modelPath = model;
    });
    open();
    EXPECT_EQ(text(QStringLiteral("engineStatus")), QStringLiteral("Stopped"));
    EXPECT_EQ(find(QStringLiteral("engineDot"))->property("color").toString(), FormStyle::gray().name());

    // No model file: the engine fails with its message, in red.
    find<QPushButton>(QStringLiteral("restartEngine"))->click();
    EXPECT_EQ(engine.state().kind(), WhisperEngine::State::Kind::failed);
    EXPECT_EQ(text(QStringLiteral("engineStatus")), engine.state().message());
    EXPECT_EQ(find(QStringLiteral("engineDot"))->property("color").toString(), FormStyle::red().name());

    touch(model);
    find<QPushButton>(QStringLiteral("restartEngine"))->click();
    EXPECT_EQ(text(QStringLiteral("engineStatus")), QStringLiteral("Loading model\u2026"));
    EXPECT_EQ(find(QStringLiteral("engineDot"))->property("color").toString(), FormStyle::yellow().name());

    const bool ready = waitUntil(
        [&] {
            clock.advance(500ms);
            return engine.state().kind() == WhisperEngine::State::Kind::ready;
        },
        10000);
    ASSERT_TRUE(ready) << engine.state().displayText().toStdString();
    EXPECT_EQ(text(QStringLiteral("engineStatus")), QStringLiteral("Ready"));
    EXPECT_EQ(find(QStringLiteral("engineDot"))->property("color").toString(), FormStyle::green().name());
}

// ---------------------------------------------------------------- general

TEST_F(SettingsViewTest, TheUpdateSwitchAndItsFooterNameTheManifestHostAndShowOnlyWithOne)
{
    {
        ScopedEnv host("SAYVANE_UPDATE_HOST", "https://updates.example.org");
        EXPECT_EQ(GeneralPage::updatesFooter(),
                  QStringLiteral("Update checks fetch a small version file from updates.example.org once a day. "
                                 "No audio, text, or personal data is ever sent."));
        open();
        EXPECT_TRUE(visible(QStringLiteral("checkForUpdates")));
        EXPECT_TRUE(find<QCheckBox>(QStringLiteral("checkForUpdates"))->isChecked());
        EXPECT_TRUE(visible(QStringLiteral("updatesFooter")));
        EXPECT_EQ(text(QStringLiteral("updatesFooter")), GeneralPage::updatesFooter());
    }
    // Nothing is ever fetched: no switch and no footer, and the stored
    // choice is left as it is.
    ScopedEnv none("SAYVANE_UPDATE_HOST", "");
    EXPECT_TRUE(GeneralPage::updatesFooter().isEmpty());
    const QByteArray saved = readFile(Config::configURL());
    open();
    EXPECT_FALSE(visible(QStringLiteral("checkForUpdates")));
    EXPECT_FALSE(visible(QStringLiteral("updatesFooter")));
    EXPECT_TRUE(visible(QStringLiteral("launchAtLogin"))) << "the rest of General is there";
    EXPECT_TRUE(store.config().checkForUpdates);
    EXPECT_EQ(readFile(Config::configURL()), saved);
}

TEST_F(SettingsViewTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    open();
    auto* launch = find<QCheckBox>(QStringLiteral("launchAtLogin"));
    EXPECT_FALSE(launch->isChecked());

    launch->click();
    EXPECT_TRUE(view->launchAtLogin());
    QFile entry(Paths::autostartFile());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"") + QCoreApplication::applicationFilePath() + "\"\n"))
        << text.toStdString();

    launch->click();
    EXPECT_FALSE(view->launchAtLogin());
    EXPECT_FALSE(QFileInfo::exists(Paths::autostartFile()));

    // A second form reads the real state.
    ASSERT_TRUE(AutostartEntry::enable());
    SettingsView second(store, engineControl, downloader, installer, services, clock);
    EXPECT_TRUE(second.launchAtLogin());
    EXPECT_TRUE(second.findChild<QCheckBox*>(QStringLiteral("launchAtLogin"))->isChecked());
}

TEST_F(SettingsViewTest, LaunchAtLoginSnapsBackWhenTheEntryCannotBeWritten)
{
    // A file where the autostart folder should be: nothing can be written.
    const QString folder = QFileInfo(Paths::autostartFile()).absolutePath();
    touch(folder);
    open();
    auto* launch = find<QCheckBox>(QStringLiteral("launchAtLogin"));
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    EXPECT_FALSE(view->launchAtLogin());
    EXPECT_FALSE(QFileInfo(Paths::autostartFile()).exists());
}

}  // namespace
}  // namespace sayvane::test

// ------------------------------------------------------------ replacements

namespace sayvane::test {
namespace {

TEST_F(SettingsViewTest, ReplacementsAreAddedEditedAndRemovedInTheForm)
{
    open();
    auto* spoken = find<QLineEdit>(QStringLiteral("replacementSpoken"));
    auto* written = find<QPlainTextEdit>(QStringLiteral("replacementWritten"));
    auto* language = find<QComboBox>(QStringLiteral("replacementLanguage"));
    auto* list = find<QListWidget>(QStringLiteral("replacementList"));
    auto* add = find<QPushButton>(QStringLiteral("addReplacement"));
    EXPECT_FALSE(add->isEnabled()) << "nothing said yet";
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("removeReplacement"))->isEnabled());

    QTest::keyClicks(spoken, QStringLiteral("new  paragraph "));
    written->setPlainText(QStringLiteral("\n\n"));
    add->click();
    QTest::keyClicks(spoken, QStringLiteral("x"));
    spoken->setText(QStringLiteral("strasse"));
    written->setPlainText(QStringLiteral("Straße"));
    choose(language, language->findData(QStringLiteral("de")));
    add->click();
    EXPECT_EQ(store.config().replacements,
              (QList<ReplacementRule>{{"new paragraph", "\n\n", ""}, {"strasse", "Straße", "de"}}));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("new paragraph  →  ↵↵"));

    // Selecting a rule puts it in the editor; "Save Changes" writes it back.
    list->setCurrentRow(0);
    EXPECT_EQ(spoken->text(), QStringLiteral("new paragraph"));
    EXPECT_EQ(language->currentData().toString(), QString());
    written->setPlainText(QStringLiteral("\n"));
    find<QPushButton>(QStringLiteral("saveReplacement"))->click();
    EXPECT_EQ(store.config().replacements[0].written, QStringLiteral("\n"));
    find<QPushButton>(QStringLiteral("removeReplacement"))->click();
    EXPECT_EQ(store.config().replacements, (QList<ReplacementRule>{{"strasse", "Straße", "de"}}));

    find<QCheckBox>(QStringLiteral("spokenPunctuation"))->click();
    EXPECT_TRUE(store.config().spokenPunctuation);
}

TEST_F(SettingsViewTest, ReplacementsImportNamesTheBadLinesAndExportReadsBack)
{
    configure([](Config& c) { c.replacements = {{"vmx", "vmx", ""}}; });
    open();
    auto* page = find<ReplacementsPage>(QStringLiteral("replacementsSection"));
    const QString dir = QDir::tempPath() + QStringLiteral("/sayvane-replacements-") + QString::number(getpid());
    QDir().mkpath(dir);
    const QString in = dir + QStringLiteral("/in.txt");
    writeFile(in, "# mine\nVMX => VMX\nno arrow\norvanel => Orvanel\n => x\n");
    page->importFrom(in);
    EXPECT_EQ(store.config().replacements, (QList<ReplacementRule>{{"VMX", "VMX", ""}, {"orvanel", "Orvanel", ""}}))
        << "a rule for the same words replaces the one listed";
    const QString message = text(QStringLiteral("replacementMessage"));
    EXPECT_TRUE(message.contains(QStringLiteral("Line 3: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Line 5: "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Line 2")));

    const QString out = dir + QStringLiteral("/out.txt");
    ASSERT_TRUE(page->exportTo(out));
    EXPECT_EQ(ReplacementFile::parse(QString::fromUtf8(readFile(out))).rules, store.config().replacements);
    // A folder is not read, and a file that cannot be written is said.
    page->importFrom(dir);
    EXPECT_TRUE(text(QStringLiteral("replacementMessage")).contains(QStringLiteral("not a file")));
    EXPECT_FALSE(page->exportTo(dir + QStringLiteral("/missing/out.txt")));
    EXPECT_TRUE(text(QStringLiteral("replacementMessage")).contains(QStringLiteral("could not be written")));
    QDir(dir).removeRecursively();
}

// ---------------------------------------------------------------- clean-up

TEST_F(SettingsViewTest, TextGoesToACleanUpServiceOffTheComputerOnlyOnceConfirmed)
{
    open();
    auto* enabled = find<QCheckBox>(QStringLiteral("cleanupEnabled"));
    auto* confirmation = find<InlineConfirmation>(QStringLiteral("cleanupConfirmation"));
    auto* url = find<QLineEdit>(QStringLiteral("cleanupURL"));
    EXPECT_FALSE(visible(QStringLiteral("cleanupURL")));

    // On this computer nothing is asked; the presets fill in the address.
    enabled->click();
    EXPECT_TRUE(store.config().cleanupEnabled);
    EXPECT_FALSE(shown(confirmation, view.get()));
    EXPECT_TRUE(visible(QStringLiteral("cleanupURL")));
    choose(find<QComboBox>(QStringLiteral("cleanupPreset")), 1);
    EXPECT_EQ(store.config().cleanupURL, QStringLiteral("http://127.0.0.1:11434/v1"));
    EXPECT_FALSE(shown(confirmation, view.get()));

    // Another host: asked, naming it; "Cancel" switches the clean-up off.
    url->selectAll();
    QTest::keyClicks(url, QStringLiteral("https://llm.example.net/v1"));
    QTest::keyClick(url, Qt::Key_Return);
    EXPECT_EQ(store.config().cleanupURL, QStringLiteral("https://llm.example.net/v1"));
    ASSERT_TRUE(shown(confirmation, view.get()));
    EXPECT_TRUE(confirmation->findChild<QLabel*>(QStringLiteral("question"))->text().contains("llm.example.net"));
    EXPECT_TRUE(text(QStringLiteral("cleanupFooter")).contains(QStringLiteral("Nothing is sent")));
    confirmation->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_FALSE(store.config().cleanupEnabled);
    EXPECT_TRUE(store.config().cleanupConfirmedService.isEmpty());

    // On again: asked again; confirmed for that service alone.
    enabled->click();
    ASSERT_TRUE(shown(confirmation, view.get()));
    confirmation->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
    EXPECT_EQ(store.config().cleanupConfirmedService, QStringLiteral("https://llm.example.net:443"));
    EXPECT_TRUE(store.config().cleanupEnabled);
    EXPECT_TRUE(text(QStringLiteral("cleanupFooter")).contains(QStringLiteral("is sent to llm.example.net")));

    // The key is masked and kept with the others.
    auto* key = find<QLineEdit>(QStringLiteral("cleanupKey"));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    QTest::keyClicks(key, QStringLiteral("sk-c"));
    EXPECT_EQ(store.config().cleanupKey(), QStringLiteral("sk-c"));
    EXPECT_EQ(store.config().apiKey(), QString()) << "the transcription key is another";
}

TEST_F(SettingsViewTest, TheWordSectionsAreReachableWithTheKeyboardAndNameEveryControl)
{
    configure([](Config& c) {
        c.cleanupEnabled = true;
        c.replacements = {{"vmx", "VMX", ""}};
    });
    open();
    // A rule and a profile selected: their buttons are enabled.
    find<QListWidget>(QStringLiteral("replacementList"))->setCurrentRow(0);
    find<QListWidget>(QStringLiteral("profileList"))->setCurrentRow(0);
    // The form's Tab order, as QWidget::focusNextChild walks it.
    QSet<QWidget*> reachable;
    QWidget* start = view->findChild<QWidget*>(QStringLiteral("settingsForm"));
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            reachable.insert(w);
    for (const char* section : {"replacementsSection", "cleanupSection", "profilesSection"}) {
        int controls = 0;
        for (QWidget* w : find(QString::fromLatin1(section))->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)
                || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w);
            QWidget* holder = w->parentWidget();
            if (!control || !shown(w, view.get()) || !w->isEnabled() || qobject_cast<QAbstractSpinBox*>(holder)
                || qobject_cast<QComboBox*>(holder))
                continue;
            ++controls;
            SCOPED_TRACE(w->objectName().toStdString() + " in " + section);
            EXPECT_TRUE(reachable.contains(w)) << "not in the Tab order";
            const QString name = w->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(w)
                ? qobject_cast<QAbstractButton*>(w)->text()
                : w->accessibleName();
            EXPECT_FALSE(name.trimmed().isEmpty()) << "no accessible name";
        }
        EXPECT_GT(controls, 4) << section;
    }
}

TEST_F(SettingsViewTest, TheTerminalPasteKeysAreForTheWindowsTypedOrPickedFromTheRecentOnes)
{
    RecentWindows::note(QStringLiteral("coolterm/Cool-Term"));
    open();
    auto* apps = find<QLineEdit>(QStringLiteral("terminalPasteApps"));
    QTest::keyClicks(apps, QStringLiteral("org.example.Term"));
    EXPECT_EQ(store.config().terminalPasteApps, QStringLiteral("org.example.Term"));
    auto* recent = find<QToolButton>(QStringLiteral("terminalPasteRecent"));
    ASSERT_NE(recent->menu(), nullptr);
    emit recent->menu()->aboutToShow();
    const QList<QAction*> actions = recent->menu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first()->text(), QStringLiteral("coolterm/Cool-Term"));
    actions.first()->trigger();
    EXPECT_EQ(store.config().terminalPasteApps, QStringLiteral("org.example.Term, coolterm/Cool-Term"));
    EXPECT_EQ(apps->text(), store.config().terminalPasteApps);
}

// ---------------------------------------------------------------- profiles

TEST_F(SettingsViewTest, AProfileIsMadeForARecentWindowAndTerminalsAreReadyMade)
{
    RecentWindows::note(QStringLiteral("thunderbird/Thunderbird"));
    open();
    auto* list = find<QListWidget>(QStringLiteral("profileList"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Terminals")));

    QTest::keyClicks(find<QLineEdit>(QStringLiteral("profileName")), QStringLiteral("Mail"));
    auto* recent = find<QComboBox>(QStringLiteral("profileRecentWindows"));
    const int seen = recent->findData(QStringLiteral("thunderbird/Thunderbird"));
    ASSERT_GT(seen, 0);
    choose(recent, seen);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("profileWindows"))->text(), QStringLiteral("thunderbird/Thunderbird"));
    choose(find<QComboBox>(QStringLiteral("profileCleanup")), 1);
    choose(find<QComboBox>(QStringLiteral("profileTrailingSpace")), 2);
    auto* output = find<QComboBox>(QStringLiteral("profileOutput"));
    EXPECT_EQ(output->accessibleName(), QStringLiteral("The dictated text"));
    choose(output, 2);
    find<QCheckBox>(QStringLiteral("profileReplacements"))->click();
    find<QPushButton>(QStringLiteral("addProfile"))->click();

    ASSERT_EQ(store.config().profiles.size(), 2);
    const AppProfile mail = store.config().profiles[1];
    EXPECT_EQ(mail.name, QStringLiteral("Mail"));
    EXPECT_EQ(mail.windowClasses, QStringList{QStringLiteral("thunderbird/Thunderbird")});
    EXPECT_EQ(mail.cleanup, AppProfile::Switch::on);
    EXPECT_EQ(mail.trailingSpace, AppProfile::Switch::off);
    EXPECT_FALSE(mail.replacements);
    EXPECT_FALSE(mail.terminals);
    EXPECT_EQ(mail.output, AppProfile::Output::copyOnly);

    // The terminals' profile, selected, shows what it does; removed, it goes.
    list->setCurrentRow(0);
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("profileTerminals"))->isChecked());
    EXPECT_EQ(find<QComboBox>(QStringLiteral("profileCleanup"))->currentIndex(), 2);
    EXPECT_EQ(output->currentIndex(), 0) << "as in the general settings";
    find<QPushButton>(QStringLiteral("removeProfile"))->click();
    ASSERT_EQ(store.config().profiles.size(), 1);
    EXPECT_EQ(store.config().profiles[0].name, QStringLiteral("Mail"));
}

}  // namespace
}  // namespace sayvane::test
