#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace sayvane {

// A question asked inside the form rather than in a window of its own: a
// sentence with a confirming and a "Cancel" button. Hidden until asked;
// either answer hides it again. Object names: "question", "confirm",
// "cancel".
class InlineConfirmation final : public QWidget {
    Q_OBJECT

public:
    explicit InlineConfirmation(QWidget* parent = nullptr);

    // Shows the question; a new question replaces one still open (whose
    // callbacks are dropped).
    void ask(const QString& question, const QString& confirmLabel, std::function<void()> onConfirm,
             std::function<void()> onCancel = {});
    // Hides the question without an answer.
    void dismiss();
    bool isAsking() const { return m_asking; }

private:
    void answer(bool confirmed);

    QLabel* m_question = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    bool m_asking = false;
};

}  // namespace sayvane
