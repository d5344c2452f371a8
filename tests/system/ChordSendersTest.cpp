// The chord injector of Wayland sessions over recorded senders (the order
// it tries them in, what it says when none can send, the focus it does not
// know), the terminal rule for app ids, and the uinput sender over a named
// pipe in place of /dev/uinput.
#include "system/ChordInjector.h"
#include "system/uinput/UinputChordSender.h"
#include "system/wayland/WtypeChordSender.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/evdev/PipeKeyboard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sayvane {
namespace {

using Chord = InputInjector::Chord;

// A sender that is ready or not, and whose chords go out or get lost, as
// the test says.
class RecordingSender final : public ChordSender {
public:
    RecordingSender(QString name, bool ready, bool delivers, QStringList* log)
        : m_name(std::move(name)), m_ready(ready), m_delivers(delivers), m_log(log)
    {}
    BackendInfo backendInfo() const override { return {m_name, {}}; }
    bool ready() const override { return m_ready; }
    QString notReadyReason() const override { return m_name + QStringLiteral(" is not ready"); }
    void send(Chord, Done done) override
    {
        *m_log << m_name;
        done(m_delivers);
    }

private:
    QString m_name;
    bool m_ready;
    bool m_delivers;
    QStringList* m_log;
};

struct SenderState {
    const char* name;
    bool ready;
    bool delivers;
};

ChordInjector injectorOf(std::initializer_list<SenderState> states, QStringList* log,
                         ChordInjector::FocusQuery focus = {})
{
    ChordInjector::Parts parts;
    for (const SenderState& state : states)
        parts.senders.push_back(
            std::make_unique<RecordingSender>(QString::fromLatin1(state.name), state.ready, state.delivers, log));
    parts.focus = std::move(focus);
    return ChordInjector(std::move(parts));
}

TEST(ChordInjector, TriesTheReadySendersInOrderUntilOneDelivers)
{
    struct Case {
        const char* name;
        std::initializer_list<SenderState> senders;
        QStringList tried;
        bool sent;
    };
    const Case cases[] = {
        {"the first one delivers", {{"wtype", true, true}, {"uinput", true, true}}, {"wtype"}, true},
        {"a portal not allowed yet is passed over",
         {{"portal", false, true}, {"uinput", true, true}},
         {"uinput"},
         true},
        {"a lost chord goes through the next",
         {{"wtype", true, false}, {"uinput", true, true}},
         {"wtype", "uinput"},
         true},
        {"every one fails", {{"wtype", true, false}, {"uinput", true, false}}, {"wtype", "uinput"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lost = QStringLiteral("insert: the paste keys could not be sent through wtype");
        const qsizetype lostBefore = test::logMessages().count(lost);
        QStringList tried;
        ChordInjector injector = injectorOf(c.senders, &tried);
        EXPECT_TRUE(injector.capabilities().sendChord);
        std::optional<bool> sent;
        injector.sendChordThen(Chord::ctrlV, [&](bool went) { sent = went; });
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(test::logMessages().count(lost) - lostBefore, c.tried.size() > 1 ? 1 : 0);
    }
}

TEST(ChordInjector, WithNoSenderReadyItSendsNothingAndSaysWhy)
{
    QStringList tried;
    ChordInjector injector = injectorOf({{"portal", false, true}, {"uinput", false, true}}, &tried);
    EXPECT_FALSE(injector.capabilities().sendChord);
    EXPECT_EQ(injector.chordAdvice(),
              QStringLiteral("the paste keys cannot be sent right now (portal: portal is not "
                             "ready; uinput: uinput is not ready)"));
    std::optional<bool> sent;
    injector.sendChordThen(Chord::ctrlV, [&](bool went) { sent = went; });
    EXPECT_EQ(sent, false);
    EXPECT_TRUE(tried.isEmpty());
}

TEST(ChordInjector, AFocusItCannotTellCountsAsAFocusedWindow)
{
    QStringList tried;
    std::optional<InputInjector::Focus> told;
    ChordInjector injector = injectorOf({{"wtype", true, true}}, &tried, [&] { return told; });
    EXPECT_TRUE(injector.focusedWindow().exists) << "the compositor has not told yet";
    told = InputInjector::Focus{};
    EXPECT_FALSE(injector.focusedWindow().exists) << "the compositor says no window has the focus";

    ChordInjector blind = injectorOf({{"portal", true, true}}, &tried);
    EXPECT_FALSE(blind.capabilities().queryFocus);
    EXPECT_TRUE(blind.focusedWindow().exists);
    EXPECT_FALSE(blind.capabilities().queryModifiers);
    EXPECT_FALSE(blind.anyModifierHeld());
}

TEST(ChordInjector, TerminalAppIdsGetTheTerminalChord)
{
    const std::pair<const char*, Chord> cases[] = {
        {"foot", Chord::ctrlShiftV},
        {"org.gnome.Terminal", Chord::ctrlShiftV},
        {"org.kde.konsole", Chord::ctrlShiftV},
        {"Alacritty", Chord::ctrlShiftV},
        {"kitty", Chord::ctrlShiftV},
        {"org.gnome.Console", Chord::ctrlShiftV},
        {"xterm", Chord::shiftInsert},
        {"org.gnome.TextEditor", Chord::ctrlV},
        {"", Chord::ctrlV},
    };
    for (const auto& [appId, chord] : cases)
        EXPECT_EQ(pasteChordForAppId(QString::fromLatin1(appId)), chord) << appId;
}

// ------------------------------------------------------------ wtype

// A wtype of the test's own: it notes its arguments, then exits with
// `status`, or never exits.
QString fakeWtype(const QTemporaryDir& folder, const char* behaviour)
{
    const QString path = folder.filePath(QStringLiteral("wtype"));
    test::writeFile(path,
                    "#!/bin/sh\necho \"$@\" >> '" + folder.filePath(QStringLiteral("calls")).toUtf8() + "'\n"
                        + behaviour + "\n",
                    0700);
    return path;
}

TEST(WtypeChordSender, TypesTheChordsModifiersAroundItsKeyAndTellsWhetherWtypeDid)
{
    struct Case {
        const char* name;
        const char* behaviour;
        Chord chord;
        const char* arguments;
        bool sent;
    };
    const Case cases[] = {
        {"Ctrl+V", "exit 0", Chord::ctrlV, "-M ctrl -k v -m ctrl", true},
        {"a terminal's Ctrl+Shift+V", "exit 0", Chord::ctrlShiftV, "-M ctrl -M shift -k v -m shift -m ctrl", true},
        {"the xterm family's Shift+Insert", "exit 0", Chord::shiftInsert, "-M shift -k Insert -m shift", true},
        {"wtype fails", "echo 'compositor does not support virtual keyboard' >&2; exit 1", Chord::ctrlV,
         "-M ctrl -k v -m ctrl", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ManualClock clock;
        wayland::WtypeChordSender sender(fakeWtype(folder, c.behaviour), true, clock);
        std::optional<bool> sent;
        sender.send(c.chord, [&](bool went) { sent = went; });
        ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }, 5000));
        EXPECT_EQ(*sent, c.sent);
        EXPECT_EQ(test::readFile(folder.filePath(QStringLiteral("calls"))).trimmed(), QByteArray(c.arguments));
    }
    EXPECT_TRUE(test::logMessages().contains(
        QStringLiteral("insert: wtype failed: compositor does not support virtual keyboard")));
}

TEST(WtypeChordSender, OneThatHangsIsStoppedAtItsDeadline)
{
    QTemporaryDir folder;
    ManualClock clock;
    wayland::WtypeChordSender sender(fakeWtype(folder, "exec sleep 30"), true, clock);
    std::optional<bool> sent;
    sender.send(Chord::ctrlV, [&](bool went) { sent = went; });
    test::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(sent.has_value());
    clock.advance(wayland::WtypeChordSender::kDeadline);
    ASSERT_TRUE(test::waitUntil([&] { return sent.has_value(); }, 2000));
    EXPECT_FALSE(*sent);
}

// ------------------------------------------------------------ uinput

constexpr int kEvSyn = 0, kEvKey = 1;
constexpr int kCtrl = 29, kShift = 42, kV = 47, kInsert = 110;

TEST(UinputChordSender, SendsEachKeyOnItsOwnReportOnceTheDesktopHasHadTimeToSeeTheDevice)
{
    QTemporaryDir folder;
    test::PipeKeyboard node(folder.path(), QStringLiteral("uinput"));
    ManualClock clock;
    uinput::UinputChordSender sender(node.path(), clock);
    ASSERT_TRUE(sender.create());
    EXPECT_FALSE(sender.ready()) << "a new keyboard needs a moment before the desktop takes its keys";
    clock.advance(uinput::UinputChordSender::kSettleTime);
    ASSERT_TRUE(sender.ready());

    using Record = test::PipeKeyboard::Record;
    const auto reportsOf = [](std::initializer_list<std::pair<int, int>> keys) {
        QList<Record> records;
        for (const auto& [code, value] : keys)
            records << Record{kEvKey, code, value} << Record{kEvSyn, 0, 0};
        return records;
    };
    const std::pair<Chord, QList<Record>> cases[] = {
        {Chord::ctrlV, reportsOf({{kCtrl, 1}, {kV, 1}, {kV, 0}, {kCtrl, 0}})},
        {Chord::ctrlShiftV, reportsOf({{kCtrl, 1}, {kShift, 1}, {kV, 1}, {kV, 0}, {kShift, 0}, {kCtrl, 0}})},
        {Chord::shiftInsert, reportsOf({{kShift, 1}, {kInsert, 1}, {kInsert, 0}, {kShift, 0}})},
    };
    for (const auto& [chord, expected] : cases) {
        std::optional<bool> sent;
        sender.send(chord, [&](bool went) { sent = went; });
        EXPECT_EQ(sent, true);
        const QList<Record> records = node.readRecords();
        ASSERT_EQ(records.size(), expected.size()) << int(chord);
        for (qsizetype i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].type, expected[i].type) << int(chord) << " record " << i;
            EXPECT_EQ(records[i].code, expected[i].code) << int(chord) << " record " << i;
            EXPECT_EQ(records[i].value, expected[i].value) << int(chord) << " record " << i;
        }
    }
}

TEST(UinputChordSender, ANodeItCannotWriteSaysSo)
{
    QTemporaryDir folder;
    ManualClock clock;
    uinput::UinputChordSender sender(folder.filePath(QStringLiteral("missing")), clock);
    EXPECT_FALSE(sender.create());
    EXPECT_FALSE(sender.ready());
    EXPECT_TRUE(sender.backendInfo().unavailableReason.startsWith(folder.filePath(QStringLiteral("missing"))
                                                                  + QStringLiteral(" cannot be written")))
        << sender.backendInfo().unavailableReason.toStdString();
    std::optional<bool> sent;
    sender.send(Chord::ctrlV, [&](bool went) { sent = went; });
    EXPECT_EQ(sent, false);
}

}  // namespace
}  // namespace sayvane
