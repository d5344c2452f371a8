#pragma once

#include "core/BackendInfo.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace sayvane {

// Types a text into the focused window key by key, for the programs that
// refuse or mangle a paste; the clipboard is never touched. Typing stops at
// once when the user presses a key or the focus moves to another window,
// and says how much went out.
class TextTyper : public PlatformBackend {
public:
    struct Result {
        enum class End { finished, keyPressed, focusMoved, failed };
        End end = End::finished;
        // Characters typed, of `total`.
        qsizetype typed = 0;
        qsizetype total = 0;
    };
    using Done = std::function<void(const Result&)>;

    ~TextTyper() override = default;

    // Starts typing `text` (line feeds as Return, tabs as Tab) into the
    // window that has the focus now; `done` runs once on the main thread
    // when it has ended, possibly before this call returns.
    virtual void type(const QString& text, Done done) = 0;

protected:
    // One text being typed step by step, held by the steps still to come.
    struct Typing {
        QList<uint> characters;
        qsizetype typed = 0;
        // The focused window at the start, when known.
        std::optional<QString> window;
        Done done;

        qsizetype total() const { return characters.size(); }
        // Says how the typing ended; only the first end is reported.
        void end(Result::End how)
        {
            if (Done report = std::exchange(done, nullptr))
                report(Result{how, typed, total()});
        }
    };

    // How type() opens: the typing of `text` that reports to `done`, or
    // nothing when this backend cannot type now (`done` has then been told:
    // failed, nothing typed).
    std::shared_ptr<Typing> beginTyping(const QString& text, Done done) const
    {
        auto typing = std::make_shared<Typing>();
        typing->characters = text.toUcs4();
        typing->done = std::move(done);
        if (!backendInfo().isAvailable()) {
            typing->end(Result::End::failed);
            return nullptr;
        }
        return typing;
    }
};

}  // namespace sayvane
