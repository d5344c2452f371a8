// The contracts of tests/system/contract/Contracts.h against the recording
// doubles, the X11 backends on the shared display with real key events, a
// real text field and real clipboard owners, and the evdev key source over a
// keyboard made of a named pipe.
#include "support/TestHome.h"
#include "support/doubles/RecordingClipboard.h"
#include "support/doubles/RecordingInputInjector.h"
#include "support/doubles/RecordingKeyEventSource.h"
#include "support/evdev/PipeKeyboard.h"
#include "support/x11/X11TestKit.h"
#include "system/contract/Contracts.h"

#include "core/ManualClock.h"
#include "system/evdev/EvdevKeyEventSource.h"
#include "system/x11/X11Clipboard.h"
#include "system/x11/X11InputInjector.h"
#include "system/x11/X11KeyEventSource.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sayvane::test::contract {
namespace {

// ------------------------------------------------------------ the rigs

struct RecordingKeys {
    static constexpr const char* name = "recording";
    bool usable() { return true; }
    std::unique_ptr<KeyEventSource> make()
    {
        auto made = std::make_unique<RecordingKeyEventSource>();
        m_last = made.get();
        return made;
    }
    void press(int code) { m_last->feed(code, true); }
    void release(int code) { m_last->feed(code, false); }

private:
    RecordingKeyEventSource* m_last = nullptr;
};

struct X11Keys {
    static constexpr const char* name = "x11";
    bool usable() { return m_keyboard.isOpen(); }
    std::unique_ptr<KeyEventSource> make() { return std::make_unique<x11::X11KeyEventSource>(m_clock); }
    void press(int code) { m_keyboard.press(code + 8); }
    void release(int code) { m_keyboard.release(code + 8); }

private:
    // Holds back the source's own auto-repeat.
    ManualClock m_clock;
    FakeKeyboard m_keyboard;
};

// Keyboards made of named pipes in a folder of the rig's own.
struct EvdevKeys {
    static constexpr const char* name = "evdev";
    bool usable() { return m_keyboard.isOpen(); }
    std::unique_ptr<KeyEventSource> make() { return std::make_unique<evdev::EvdevKeyEventSource>(m_folder.path()); }
    void press(int code) { m_keyboard.press(code); }
    void release(int code) { m_keyboard.release(code); }

private:
    QTemporaryDir m_folder;
    PipeKeyboard m_keyboard{m_folder.path(), QStringLiteral("event0")};
};

struct RecordingInput {
    static constexpr const char* name = "recording";
    bool usable() { return true; }
    InputInjector& injector() { return m_injector; }
    void focus(bool onAWindow) { m_injector.focus.exists = onAWindow; }
    void holdModifier(bool held) { m_injector.modifierHeld = held; }
    bool chordReachedTheFocusedWindow(const QString&) { return m_injector.chords.endsWith(Chord::ctrlV); }

private:
    RecordingInputInjector m_injector;
};

struct X11Input {
    static constexpr const char* name = "x11";
    bool usable() { return m_keyboard.isOpen(); }
    ~X11Input()
    {
        if (m_keyboard.isOpen() && m_keyboard.isDown(FakeKeyboard::kLeftCtrl))
            m_keyboard.release(FakeKeyboard::kLeftCtrl);
    }
    InputInjector& injector() { return m_injector; }
    void focus(bool onAWindow)
    {
        if (!onAWindow) {
            // The window goes away as well: with it still mapped, the window
            // manager may hand the focus straight back to it.
            m_field.process().kill();
            m_field.process().waitForFinished(3000);
            m_keyboard.setFocus(FakeKeyboard::FocusTarget::none);
        } else if (m_field.process().state() == QProcess::NotRunning) {
            ASSERT_TRUE(m_field.open());
        } else {
            m_keyboard.setFocus(m_field.window());
        }
    }
    void holdModifier(bool held)
    {
        held ? m_keyboard.press(FakeKeyboard::kLeftCtrl) : m_keyboard.release(FakeKeyboard::kLeftCtrl);
    }
    // The field pasted what the clipboard offered.
    bool chordReachedTheFocusedWindow(const QString& offered) { return m_field.waitForText(offered); }
    void offer(const QString& text) { m_clipboard.setText(text); }

private:
    FakeKeyboard m_keyboard;
    TextField m_field;
    x11::X11Clipboard m_clipboard;
    x11::X11InputInjector m_injector;
};

struct RecordingClip {
    static constexpr const char* name = "recording";
    bool usable() { return true; }
    Clipboard& clipboard() { return m_clipboard; }
    void anotherProgramOffers(const QList<QPair<QString, QByteArray>>& formats)
    {
        m_clipboard.writeElsewhere(ClipboardSnapshot::of(formats));
    }
    void aTargetReads() { m_clipboard.readByTarget(); }

private:
    RecordingClipboard m_clipboard;
};

struct X11Clip {
    static constexpr const char* name = "x11";
    bool usable() { return FakeKeyboard().isOpen(); }
    Clipboard& clipboard() { return m_clipboard; }
    void anotherProgramOffers(const QList<QPair<QString, QByteArray>>& formats)
    {
        QStringList arguments;
        for (const auto& [format, data] : formats)
            arguments << format << QString::fromUtf8(data);
        m_owners.push_back(std::make_unique<HelperProcess>());
        ASSERT_TRUE(m_owners.back()->start(helperPath(QStringLiteral("sayvane-clipboard-owner")), arguments));
        ASSERT_FALSE(m_owners.back()->waitForLine(QStringLiteral("OWNED")).isEmpty());
        // Ownership moves with the owner's request, its notice a moment later.
        ASSERT_TRUE(waitUntil([&] { return snapshotOf(m_clipboard).text() == QString::fromUtf8(formats[0].second); }));
    }

    // A program reads what the clipboard offers.
    void aTargetReads() { readSelection(); }

private:
    x11::X11Clipboard m_clipboard;
    std::vector<std::unique_ptr<HelperProcess>> m_owners;
};

using KeySources = ::testing::Types<RecordingKeys, X11Keys, EvdevKeys>;
INSTANTIATE_TYPED_TEST_SUITE_P(Platform, KeySourceContract, KeySources, RigName);
using InputInjectors = ::testing::Types<RecordingInput, X11Input>;
INSTANTIATE_TYPED_TEST_SUITE_P(Platform, InputInjectorContract, InputInjectors, RigName);
using Clipboards = ::testing::Types<RecordingClip, X11Clip>;
INSTANTIATE_TYPED_TEST_SUITE_P(Platform, ClipboardContract, Clipboards, RigName);

}  // namespace
}  // namespace sayvane::test::contract
