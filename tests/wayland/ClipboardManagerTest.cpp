// The data-control clipboard under sway and KWin beside a clipboard manager that
// takes every new selection over and offers the same text as its own (a
// small `wl-paste --watch` loop, as clipboard managers and persisters work):
// the transcript it re-offers still counts as ours, so the user's clipboard
// comes back after the paste, while a copy the user makes meanwhile is left
// alone. And types larger than the old 64 MB limit are kept.
#include "support/DriveClock.h"
#include "support/LogLines.h"
#include "support/doubles/RecordingInputInjector.h"
#include "support/wayland/SessionClipboard.h"
#include "support/wayland/WaylandSession.h"

#include "core/Clock.h"
#include "core/ManualClock.h"
#include "system/TextInjector.h"
#include "system/wayland/DataControlClipboard.h"
#include "system/wayland/WaylandConnection.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace sayvane::test {
namespace {

using namespace std::chrono_literals;

// Every new text on the clipboard is copied again and offered as the
// manager's own, unless it is the text it copied last (its own offer). It
// looks every 50 ms.
class ClipboardManager {
public:
    bool start(WaylandSession& session)
    {
        const QString script = QStringLiteral(
            "while :; do wl-paste --no-newline --type 'text/plain;charset=utf-8' > \"$0/new\" 2>/dev/null "
            "&& ! cmp -s \"$0/new\" \"$0/last\" && wl-copy --type 'text/plain;charset=utf-8' < \"$0/new\" "
            "&& cp \"$0/new\" \"$0/last\"; sleep 0.05; done");
        session.prepare(m_process);
        m_process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script, m_folder.path()});
        return m_process.waitForStarted(3000);
    }
    ~ClipboardManager()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
    QByteArray log()
    {
        QFile f(m_folder.filePath(QStringLiteral("new")));
        f.open(QIODevice::ReadOnly);
        return f.readAll() + "|" + m_process.readAllStandardError() + m_process.readAllStandardOutput();
    }
    // The text it took over last.
    QByteArray holds() const
    {
        QFile last(m_folder.filePath(QStringLiteral("last")));
        return last.open(QIODevice::ReadOnly) ? last.readAll() : QByteArray();
    }
    bool waitToHold(const QByteArray& text) const
    {
        return waitUntil([&] { return holds() == text; }, 5000);
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

class ClipboardManagerTest : public ::testing::TestWithParam<Compositor> {
protected:
    void SetUp() override
    {
        if (!session.start(GetParam()))
            GTEST_SKIP() << session.skipReason().toStdString();
        clipboard = std::make_unique<SessionClipboard>(session);
        ASSERT_TRUE(clipboard->open()) << clipboard->error().toStdString();
        connection = wayland::WaylandConnection::open(2000, session.waylandSocket().toUtf8());
        ASSERT_TRUE(connection);
        dataControl = std::make_unique<wayland::DataControlClipboard>(connection, Clock::system());
        input.focus.exists = true;
        // The focused program reads the text when the chord arrives.
        input.onChord = [this](InputInjector::Chord) {
            target = std::make_unique<QProcess>();
            session.prepare(*target);
            target->start(QStringLiteral("wl-paste"),
                          {QStringLiteral("--no-newline"), QStringLiteral("--type"),
                           QString::fromLatin1(SessionClipboard::kText)});
        };
        injector = std::make_unique<TextInjector>(*dataControl, input, clock);
    }
    void TearDown() override
    {
        target.reset();
        injector.reset();
        dataControl.reset();
    }
    // Pastes `text` and waits, on the injector's clock, until the paste is
    // handed over and the earlier clipboard's turn has come.
    void paste(const QString& text, const std::function<void()>& meanwhile = {})
    {
        std::optional<TextInjector::Outcome> outcome;
        injector->insert(text, [&](TextInjector::Outcome o) { outcome = o; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 5000));
        EXPECT_EQ(*outcome, TextInjector::Outcome::pasted);
        ASSERT_TRUE(target);
        EXPECT_TRUE(waitUntil([&] { return target->state() == QProcess::NotRunning; }, 5000));
        EXPECT_EQ(QString::fromUtf8(target->readAllStandardOutput()), text) << "the target got the text";
        if (meanwhile)
            meanwhile();
        // Up to the read limit: with a manager the target may read from it.
        const qint64 until = clock.monotonicMs() + TextInjector::kReadLimit.count() + 1000;
        driveClock(
            clock, [&] { return clock.monotonicMs() >= until; }, 8000);
        waitUntil([] { return false; }, 100);
    }

    WaylandSession session;
    std::unique_ptr<SessionClipboard> clipboard;
    std::shared_ptr<wayland::WaylandConnection> connection;
    std::unique_ptr<wayland::DataControlClipboard> dataControl;
    RecordingInputInjector input;
    std::unique_ptr<QProcess> target;
    ManualClock clock;
    std::unique_ptr<TextInjector> injector;
};

TEST_P(ClipboardManagerTest, TheUsersClipboardComesBackThroughAManagerThatReoffersEachSelection)
{
    ClipboardManager manager;
    ASSERT_TRUE(manager.start(session));
    ASSERT_TRUE(clipboard->setText(QStringLiteral("earlier")));
    ASSERT_TRUE(manager.waitToHold("earlier"));

    paste(QStringLiteral("a dictation"), [&] { ASSERT_TRUE(manager.waitToHold("a dictation")); });
    EXPECT_EQ(input.chords.size(), 1);
    EXPECT_TRUE(manager.waitToHold("earlier"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("earlier"));

    // A copy the user makes once the manager has our text wins.
    paste(QStringLiteral("another dictation"), [&] {
        ASSERT_TRUE(manager.waitToHold("another dictation"));
        ASSERT_TRUE(clipboard->setText(QStringLiteral("theirs")));
        ASSERT_TRUE(manager.waitToHold("theirs"));
    });
    EXPECT_EQ(clipboard->text(), QStringLiteral("theirs"));

    // The manager's copy of our text is ours; a copy of another text is not.
    const Clipboard::Mark mark = dataControl->setText(QStringLiteral("dictated"));
    ASSERT_TRUE(manager.waitToHold("dictated"));
    EXPECT_TRUE(dataControl->stillOurs(mark));
    ASSERT_TRUE(clipboard->setText(QStringLiteral("dictated, then edited")));
    ASSERT_TRUE(manager.waitToHold("dictated, then edited"));
    EXPECT_FALSE(dataControl->stillOurs(mark));
}

// An image larger than the old 64 MB limit is copied and given back whole.
TEST_P(ClipboardManagerTest, ATypeOfAHundredMegabytesIsKept)
{
    QByteArray image(100 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < image.size(); i += 4096)
        image[i] = char(i / 4096);
    // wl-copy serves it from a file (writing it through its input would
    // wait on this test's event loop).
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("image.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(image), image.size());
    file.close();
    QProcess owner;
    session.prepare(owner);
    owner.setStandardInputFile(file.fileName());
    owner.start(QStringLiteral("wl-copy"),
                {QStringLiteral("--foreground"), QStringLiteral("--type"), QStringLiteral("image/png")});
    ASSERT_TRUE(waitUntil([&] { return clipboard->types() == QStringList{QStringLiteral("image/png")}; }, 5000));

    paste(QStringLiteral("over an image"));
    // Read while this process serves it.
    QProcess reader;
    session.prepare(reader);
    reader.start(QStringLiteral("wl-paste"),
                 {QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("image/png")});
    QByteArray read;
    EXPECT_TRUE(waitUntil(
        [&] {
            read += reader.readAllStandardOutput();
            return reader.state() == QProcess::NotRunning;
        },
        10000));
    read += reader.readAllStandardOutput();
    EXPECT_EQ(read.size(), image.size());
    EXPECT_TRUE(read == image);
    EXPECT_TRUE(logMessages().filter(QStringLiteral("cannot be kept")).isEmpty());
    owner.kill();
    owner.waitForFinished(2000);
}

// sway and KWin, the compositors with data-control.
INSTANTIATE_TEST_SUITE_P(DataControl, ClipboardManagerTest, ::testing::Values(Compositor::sway, Compositor::kwin),
                         [](const ::testing::TestParamInfo<Compositor>& info) {
                             return compositorName(info.param).toStdString();
                         });

}  // namespace
}  // namespace sayvane::test
