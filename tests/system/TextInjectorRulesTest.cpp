// The rules of TextInjector over the recording clipboard and input
// injector, with a ManualClock: when the user's clipboard comes back, one
// paste at a time, the xterm family's PRIMARY, our own windows, held
// modifiers, an injector that cannot ask about the focus or the modifiers,
// a desktop without a clipboard and the characters that never get pasted.
#include "system/TextInjector.h"

#include "core/ManualClock.h"
#include "support/LogLines.h"
#include "support/QtPrinters.h"
#include "support/doubles/RecordingClipboard.h"
#include "support/doubles/RecordingInputInjector.h"

#include <gtest/gtest.h>

#include <optional>

namespace sayvane {
namespace {

using namespace std::chrono_literals;
using Chord = InputInjector::Chord;
using Outcome = TextInjector::Outcome;
using Selection = Clipboard::Selection;

class TextInjectorRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        input.focus.exists = true;
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
    }

    // Inserts `text` and returns the outcome if it is known yet.
    std::optional<Outcome> insert(const QString& text)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        outcomes.push_back(outcome);
        injector.insert(text, [outcome](Outcome known) { *outcome = known; });
        return *outcome;
    }

    ManualClock clock;
    RecordingClipboard clipboard;
    RecordingInputInjector input;
    TextInjector injector{clipboard, input, clock};
    std::vector<std::shared_ptr<std::optional<Outcome>>> outcomes;
};

TEST_F(TextInjectorRulesTest, TheUsersClipboardComesBackAfterTheTargetHasReadButNeverWithinASecond)
{
    struct Case {
        const char* name;
        std::optional<int> readAtMs;
        int restoredAtMs;
        // What the input injector can ask about: a focus it cannot ask
        // counts as a focused window, modifiers it cannot ask as released.
        bool focusKnown = true;
        bool modifiersKnown = true;
    };
    const Case cases[] = {
        {"a quick target", 10, 1000},
        {"a target busy for 1.5 s", 1500, 1500 + int(TextInjector::kReadSettle.count())},
        {"a window the injector cannot ask about", 1500, 1500 + int(TextInjector::kReadSettle.count()), false},
        {"modifiers the injector cannot ask about", 10, 1000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.canQueryFocus = c.focusKnown;
        // Asked all the same, it would say that no window has the focus.
        input.focus.exists = c.focusKnown;
        // Such a one answers that none is held, as the real ones do.
        input.canQueryModifiers = c.modifiersKnown;
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
        EXPECT_EQ(insert(QStringLiteral("dictated")), Outcome::pasted);
        EXPECT_EQ(input.chords.last(), Chord::ctrlV);
        int now = 0;
        if (c.readAtMs) {
            clock.advance(std::chrono::milliseconds(*c.readAtMs));
            now = *c.readAtMs;
            clipboard.readByTarget();
        }
        clock.advance(std::chrono::milliseconds(c.restoredAtMs - now - 1));
        EXPECT_EQ(clipboard.text(), QStringLiteral("dictated"));
        clock.advance(1ms);
        EXPECT_EQ(clipboard.text(), QStringLiteral("mine"));
    }
}

TEST_F(TextInjectorRulesTest, ATargetThatReadsBeforeTheSenderReportsTheChordStillEndsTheWait)
{
    // wtype exits a moment after its keys: the field may have read by then.
    input.holdChordReports = true;
    insert(QStringLiteral("dictated"));
    clipboard.readByTarget();
    clock.advance(100ms);
    input.reportChord();
    EXPECT_EQ(outcomes.back()->value_or(Outcome::copiedToClipboard), Outcome::pasted);
    clock.advance(TextInjector::kRestoreDelay - 100ms);
    EXPECT_EQ(clipboard.text(), QStringLiteral("mine")) << "back a second after the chord, not at the limit";
}

TEST_F(TextInjectorRulesTest, AReadBeforeTheChordIsNotTheTargets)
{
    // A clipboard manager fetches the text as soon as it is offered, while
    // the chord still waits for a released modifier.
    input.modifierHeld = true;
    insert(QStringLiteral("dictated"));
    clipboard.readByTarget();
    clock.advance(500ms);
    input.modifierHeld = false;
    clock.advance(TextInjector::kModifierPoll);
    ASSERT_EQ(input.chords.size(), 1);
    clock.advance(TextInjector::kRestoreDelay + 100ms);
    EXPECT_EQ(clipboard.text(), QStringLiteral("dictated")) << "still waiting for the target's read";
    clipboard.readByTarget();
    clock.advance(TextInjector::kReadSettle);
    EXPECT_EQ(clipboard.text(), QStringLiteral("mine"));
}

TEST_F(TextInjectorRulesTest, ASecondTextWaitsForTheFirstReadAndTheUsersClipboardComesBackAtTheEnd)
{
    for (bool userCopiesInBetween : {false, true}) {
        SCOPED_TRACE(userCopiesInBetween ? "the user copies in between" : "back to back");
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
        clipboard.writes.clear();
        insert(QStringLiteral("first"));
        clock.advance(100ms);
        insert(QStringLiteral("second"));
        EXPECT_EQ(clipboard.writes, QStringList{QStringLiteral("first")}) << "the first may not have been read yet";
        clock.advance(400ms);
        EXPECT_EQ(clipboard.writes, QStringList{QStringLiteral("first")});
        clipboard.readByTarget();
        if (userCopiesInBetween)
            clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("copied meanwhile")));
        clock.advance(TextInjector::kReadSettle);
        EXPECT_EQ(clipboard.writes, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        EXPECT_EQ(outcomes.back()->value_or(Outcome::copiedToClipboard), Outcome::pasted);
        clipboard.readByTarget();
        clock.advance(TextInjector::kRestoreDelay);
        EXPECT_EQ(clipboard.text(), userCopiesInBetween ? QStringLiteral("copied meanwhile") : QStringLiteral("mine"));
    }
}

TEST_F(TextInjectorRulesTest, TheXtermFamilyGetsPrimaryAndShiftInsertAndBothComeBack)
{
    input.focus.pasteChord = Chord::shiftInsert;
    clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("selected")), Selection::primary);
    EXPECT_EQ(insert(QStringLiteral("dictated")), Outcome::pasted);
    EXPECT_EQ(input.chords, QList<Chord>{Chord::shiftInsert});
    EXPECT_EQ(clipboard.text(Selection::primary), QStringLiteral("dictated"));
    EXPECT_EQ(clipboard.text(Selection::clipboard), QStringLiteral("dictated"));
    clipboard.readByTarget(Selection::clipboard);  // not what Shift+Insert pastes
    clock.advance(2s);
    EXPECT_EQ(clipboard.text(Selection::primary), QStringLiteral("dictated"));
    clipboard.readByTarget(Selection::primary);
    clock.advance(TextInjector::kReadSettle);
    EXPECT_EQ(clipboard.text(Selection::primary), QStringLiteral("selected"));
    EXPECT_EQ(clipboard.text(Selection::clipboard), QStringLiteral("mine"));
}

TEST_F(TextInjectorRulesTest, WhereNothingCanBePastedTheTextStaysOnTheClipboard)
{
    struct Case {
        const char* name;
        bool focused;
        bool ours;
        bool modifierStuck;
        bool canSend;
        bool chordFails;
        QList<Chord> chords;
        const char* logged;
        // The user is told how to make pasting possible.
        bool advised;
        Outcome outcome = Outcome::copiedToClipboard;
    };
    const Case cases[] = {
        {"no focused window",
         false,
         false,
         false,
         true,
         false,
         {Chord::ctrlV},
         "insert: no focused text element — left transcript on clipboard",
         false},
        {"a window of our own",
         true,
         true,
         false,
         true,
         false,
         {},
         "insert: the focus is in a window of Sayvane's own — left transcript on clipboard",
         false,
         Outcome::ownWindowFocused},
        {"a modifier held for good",
         true,
         false,
         true,
         true,
         false,
         {},
         "insert: a modifier key is still held — left transcript on clipboard",
         false,
         Outcome::keyHeld},
        {"no way to send the paste keys",
         true,
         false,
         false,
         false,
         false,
         {},
         "insert: the paste keys cannot be sent here — left transcript on clipboard",
         true},
        {"the paste keys lost on their way",
         true,
         false,
         false,
         true,
         true,
         {Chord::ctrlV},
         "insert: the paste keys could not be sent — left transcript on clipboard",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.chords.clear();
        input.focus.exists = c.focused;
        input.focus.isOurs = c.ours;
        input.modifierHeld = c.modifierStuck;
        input.canSend = c.canSend;
        input.chordFails = c.chordFails;
        QStringList advice;
        const auto connection =
            QObject::connect(&injector, &TextInjector::pasteUnavailable, [&](const QString& text) { advice << text; });
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
        insert(QStringLiteral("dictated"));
        clock.advance(TextInjector::kModifierWaitLimit + TextInjector::kModifierPoll);
        EXPECT_EQ(outcomes.back()->value_or(Outcome::pasted), c.outcome);
        EXPECT_EQ(input.chords, c.chords);
        clipboard.readByTarget();
        clock.advance(TextInjector::kReadLimit + 1s);
        EXPECT_EQ(clipboard.text(), QStringLiteral("dictated"));
        EXPECT_EQ(test::logMessages().count(QString::fromUtf8(c.logged)), 1);
        EXPECT_EQ(advice, c.advised ? QStringList{QStringLiteral("install the paste keys")} : QStringList());
        QObject::disconnect(connection);
    }
}

// The dictation key held for the next dictation is not stuck: the text
// waits for its release however long the hold; any other modifier (held
// alone or with it) gets two seconds.
TEST_F(TextInjectorRulesTest, TheDictationKeyHeldForTheNextDictationHoldsTheTextUntilItsRelease)
{
    static constexpr int kRightAlt = 100;
    struct Case {
        const char* name;
        bool dictationKeyDown;
        bool otherModifierToo;
        Outcome outcome;
    };
    const Case cases[] = {
        {"the dictation key alone", true, false, Outcome::pasted},
        {"the dictation key with Shift", true, true, Outcome::keyHeld},
        {"another modifier", false, false, Outcome::keyHeld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.chords.clear();
        bool keyDown = c.dictationKeyDown;
        injector.setDictationKey(
            [&keyDown]() -> std::optional<int> { return keyDown ? std::optional<int>(kRightAlt) : std::nullopt; });
        input.modifierHeld = true;
        input.otherModifierHeldToo = c.otherModifierToo;
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
        insert(QStringLiteral("dictated"));
        clock.advance(30s);
        // Released at last: a text still waiting goes out now.
        keyDown = false;
        input.modifierHeld = false;
        clock.advance(TextInjector::kModifierPoll);
        EXPECT_EQ(outcomes.back()->value_or(Outcome::notDelivered), c.outcome);
        EXPECT_EQ(input.chords.size(), c.outcome == Outcome::pasted ? 1 : 0);
        clipboard.readByTarget();
        clock.advance(TextInjector::kRestoreDelay);
        EXPECT_EQ(clipboard.text(), c.outcome == Outcome::pasted ? QStringLiteral("mine") : QStringLiteral("dictated"));
    }
}

// Our chord pastes whatever the clipboard holds when it goes out.
TEST_F(TextInjectorRulesTest, ACopyByAnotherProgramBeforeTheChordIsNeverPasted)
{
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "the modifier is let go" : "the modifier stays held");
        input.chords.clear();
        input.modifierHeld = true;
        insert(QStringLiteral("dictated"));
        clock.advance(500ms);
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("copied by another program")));
        input.modifierHeld = !released;
        clock.advance(TextInjector::kModifierWaitLimit);
        EXPECT_EQ(outcomes.back()->value_or(Outcome::pasted), Outcome::clipboardTaken);
        EXPECT_TRUE(input.chords.isEmpty());
        clock.advance(TextInjector::kReadLimit);
        EXPECT_EQ(clipboard.text(), QStringLiteral("copied by another program"));
    }
    EXPECT_EQ(test::logMessages().count(
                  QStringLiteral("insert: another program took the clipboard before the paste — nothing pasted")),
              1);
}

TEST_F(TextInjectorRulesTest, TheChordFollowsTheDesktopsConfirmationOfTheClipboard)
{
    clipboard.deferConfirmations = true;
    EXPECT_EQ(insert(QStringLiteral("first")), std::nullopt);
    EXPECT_EQ(clipboard.text(), QStringLiteral("first"));
    EXPECT_TRUE(input.chords.isEmpty());
    clipboard.confirm();
    EXPECT_EQ(input.chords, QList<Chord>{Chord::ctrlV});
    EXPECT_EQ(*outcomes.back(), Outcome::pasted);
    const auto unconfirmed = [] {
        return test::logMessages().filter(QStringLiteral("insert: the desktop did not confirm")).size();
    };
    EXPECT_EQ(unconfirmed(), 0);

    // Not confirmed in time: pasted all the same, and said.
    clipboard.readByTarget();
    clock.advance(2s);
    insert(QStringLiteral("second"));
    clipboard.confirm(false);
    EXPECT_EQ(input.chords.size(), 2);
    EXPECT_EQ(*outcomes.back(), Outcome::pasted);
    EXPECT_EQ(unconfirmed(), 1);

    // Another program's copy while the desktop takes ours over: no chord.
    clipboard.readByTarget();
    clock.advance(2s);
    insert(QStringLiteral("third"));
    clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("theirs")));
    clipboard.confirm();
    EXPECT_EQ(input.chords.size(), 2);
    EXPECT_EQ(*outcomes.back(), Outcome::clipboardTaken);
}

TEST_F(TextInjectorRulesTest, WindowsTheUserNamesGetTheTerminalPasteKeys)
{
    injector.setTerminalApps([] { return QStringList{QStringLiteral("Cool-Term")}; });
    struct Case {
        const char* windowClass;
        Chord known;
        Chord sent;
    };
    const Case cases[] = {
        {"cool-term", Chord::ctrlV, Chord::ctrlShiftV},
        {"coolterm/Cool-Term", Chord::ctrlV, Chord::ctrlShiftV},
        {"org.example.editor", Chord::ctrlV, Chord::ctrlV},
        // A chord of its own the focus query knows stays.
        {"cool-term", Chord::shiftInsert, Chord::shiftInsert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        input.chords.clear();
        input.focus.windowClass = QString::fromLatin1(c.windowClass);
        input.focus.pasteChord = c.known;
        insert(QStringLiteral("dictated"));
        EXPECT_EQ(input.chords, QList<Chord>{c.sent});
        clipboard.readByTarget(c.sent == Chord::shiftInsert ? Selection::primary : Selection::clipboard);
        clock.advance(2s);
    }
}

TEST_F(TextInjectorRulesTest, ATextGoesOnlyToTheWindowItWasSpokenInto)
{
    struct Case {
        const char* name;
        QString target;
        QString focusNow;
        Outcome outcome;
    };
    const Case cases[] = {
        {"the same window", QStringLiteral("a1"), QStringLiteral("a1"), Outcome::pasted},
        {"another window", QStringLiteral("a1"), QStringLiteral("b2"), Outcome::focusMoved},
        {"spoken into a window not known", QString(), QStringLiteral("b2"), Outcome::pasted},
        {"a backend that cannot tell windows apart", QStringLiteral("a1"), QString(), Outcome::pasted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.chords.clear();
        input.focus.window = c.focusNow;
        clipboard.writeElsewhere(ClipboardSnapshot::ofText(QStringLiteral("mine")));
        auto outcome = std::make_shared<std::optional<Outcome>>();
        injector.insert(
            QStringLiteral("dictated"), [outcome](Outcome known) { *outcome = known; }, c.target);
        EXPECT_EQ(outcome->value_or(Outcome::notDelivered), c.outcome);
        EXPECT_EQ(input.chords.isEmpty(), c.outcome == Outcome::focusMoved);
        clipboard.readByTarget();
        clock.advance(TextInjector::kReadLimit + 1s);
        EXPECT_EQ(clipboard.text(),
                  c.outcome == Outcome::focusMoved ? QStringLiteral("dictated") : QStringLiteral("mine"));
    }
}

// A target that has not read within the limit may read later: until then
// the earlier clipboard stays in memory, and its read brings it back.
TEST_F(TextInjectorRulesTest, ALateReadBringsTheKeptClipboardBack)
{
    QList<bool> kept;
    QObject::connect(&injector, &TextInjector::keptClipboardChanged, [&](bool now) { kept << now; });
    insert(QStringLiteral("dictated"));
    clock.advance(TextInjector::kReadLimit + 2s);
    EXPECT_EQ(clipboard.text(), QStringLiteral("dictated"));
    EXPECT_TRUE(injector.keepsEarlierClipboard());
    clipboard.readByTarget();
    clock.advance(TextInjector::kReadSettle);
    EXPECT_EQ(clipboard.text(), QStringLiteral("mine"));
    EXPECT_EQ(kept, (QList<bool>{true, false}));

    // One that never reads: the kept clipboard is let go after a while.
    insert(QStringLiteral("never read"));
    clock.advance(TextInjector::kReadLimit + TextInjector::kKeepEarlierFor + 1s);
    EXPECT_FALSE(injector.keepsEarlierClipboard());
    EXPECT_EQ(clipboard.text(), QStringLiteral("never read"));
}

TEST_F(TextInjectorRulesTest, WithoutAClipboardNoChordGoesOutAndTheTextIsNotDelivered)
{
    // A chord here would paste "mine", another program's text.
    clipboard.unavailableReason = QStringLiteral("no seat");
    const QString logged =
        QStringLiteral("insert: no clipboard here (no seat) — nothing pasted, transcript kept in the history only");
    for (const bool canSend : {true, false}) {
        SCOPED_TRACE(canSend ? "the keys can be sent" : "the keys cannot be sent either");
        input.canSend = canSend;
        QStringList advice;
        const auto connection =
            QObject::connect(&injector, &TextInjector::pasteUnavailable, [&](const QString& text) { advice << text; });
        const int before = int(test::logMessages().count(logged));
        // Known at once, one after the other.
        EXPECT_EQ(insert(QStringLiteral("first")), Outcome::notDelivered);
        EXPECT_EQ(insert(QStringLiteral("second")), Outcome::notDelivered);
        clock.advance(TextInjector::kReadLimit + 1s);
        EXPECT_TRUE(input.chords.isEmpty());
        EXPECT_EQ(input.focusQueries, 0);
        EXPECT_TRUE(clipboard.writes.isEmpty());
        EXPECT_EQ(clipboard.restores, 0);
        EXPECT_EQ(clipboard.text(), QStringLiteral("mine"));
        EXPECT_EQ(test::logMessages().count(logged) - before, 2);
        // What is missing for the keys is still said.
        EXPECT_EQ(advice, canSend ? QStringList() : QStringList(2, QStringLiteral("install the paste keys")));
        QObject::disconnect(connection);
    }
}

TEST_F(TextInjectorRulesTest, AnEarlierClipboardNothingOfWhichCouldBeReadIsNotPutBackEmpty)
{
    ClipboardSnapshot unreadable;
    unreadable.addUnread(QStringLiteral("UTF8_STRING"));
    clipboard.writeElsewhere(unreadable);
    insert(QStringLiteral("dictated"));
    clipboard.readByTarget();
    clock.advance(TextInjector::kRestoreDelay);
    EXPECT_EQ(clipboard.text(), QStringLiteral("dictated"));
    EXPECT_EQ(clipboard.restores, 0);
    EXPECT_EQ(test::logMessages().count(
                  QStringLiteral("insert: the earlier clipboard could not be read — left transcript on clipboard")),
              1);
}

TEST_F(TextInjectorRulesTest, ControlCharactersAreNeverPasted)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("rm -rf ~\x1b[201~\x03\x07"), QStringLiteral("rm -rf ~[201~")},
        {QStringLiteral("line\r\nnext\rlast\tcolumn\n"), QStringLiteral("line\nnext\nlast\tcolumn\n")},
        {QStringLiteral("C1 \u009b31m and DEL \x7f gone, ünïcode kept"),
         QStringLiteral("C1 31m and DEL  gone, ünïcode kept")},
        // Bidirectional overrides and isolates go; the marks that only hint
        // a direction (U+200E, U+200F) and Arabic text stay.
        {QStringLiteral("access = \u202euser\u202c \u2066admin\u2069 \u202a\u202b\u202d\u2067\u2068"),
         QStringLiteral("access = user admin ")},
        {QStringLiteral("\u200eok \u0645\u0631\u062d\u0628\u0627\u200f"),
         QStringLiteral("\u200eok \u0645\u0631\u062d\u0628\u0627\u200f")},
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(TextInjector::pasteable(raw), clean) << raw.toStdString();

    insert(QStringLiteral("ok\x1b"));
    EXPECT_EQ(clipboard.writes, QStringList{QStringLiteral("ok")});
    // Nothing left: nothing is touched.
    EXPECT_EQ(insert(QStringLiteral("\x1b\x07")), Outcome::copiedToClipboard);
    EXPECT_EQ(clipboard.writes.size(), 1);
    EXPECT_EQ(input.chords.size(), 1);
}

}  // namespace
}  // namespace sayvane
