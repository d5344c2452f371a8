#pragma once

#include <QRect>

#include <functional>
#include <optional>

namespace sayvane {

// Where the caret of the focused text field is on the screen, so that the
// pill can keep clear of the line being written in. Asking never blocks:
// the answer comes later, on the asking thread, within a short limit.
class CaretLocator {
public:
    // The caret's line (its height, at the caret), in screen coordinates;
    // nothing where nothing tells where the caret is.
    using Done = std::function<void(std::optional<QRect> caretLine)>;

    virtual ~CaretLocator() = default;

    // `done` runs exactly once, never inside this call.
    virtual void locate(Done done) = 0;
};

}  // namespace sayvane
