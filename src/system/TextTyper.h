#pragma once

#include "core/BackendInfo.h"

#include <QString>

#include <functional>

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
};

}  // namespace sayvane
