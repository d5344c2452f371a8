#pragma once

#include <QObject>

class QWidget;

namespace sayvane {

// Closes a window when Escape reaches it: pressed where nothing inside the
// window used the key. An open drop-down list or menu takes Escape itself
// and closes only itself, and the window stays.
class EscapeCloser final : public QObject {
    Q_OBJECT

public:
    // Watches `window`, whose child the closer becomes.
    explicit EscapeCloser(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

}  // namespace sayvane
