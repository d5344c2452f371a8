#include "ui/settings/InlineConfirmation.h"

#include "ui/settings/FormStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sayvane {

InlineConfirmation::InlineConfirmation(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);
    QWidget* questionRow =
        FormStyle::warningRow(FormStyle::Symbol::exclamationTriangleFill, FormStyle::orange(), &m_question, this);
    m_question->setObjectName(QStringLiteral("question"));
    layout->addWidget(questionRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_confirm->setAutoDefault(false);
    FormStyle::makeProminent(m_confirm);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    hide();
}

void InlineConfirmation::ask(const QString& question, const QString& confirmLabel, std::function<void()> onConfirm,
                             std::function<void()> onCancel)
{
    m_question->setText(question);
    m_confirm->setText(confirmLabel);
    m_onConfirm = std::move(onConfirm);
    m_onCancel = std::move(onCancel);
    m_asking = true;
    show();
}

void InlineConfirmation::dismiss()
{
    m_asking = false;
    m_onConfirm = {};
    m_onCancel = {};
    hide();
}

void InlineConfirmation::answer(bool confirmed)
{
    // The callbacks may ask again: take them first.
    const std::function<void()> run = confirmed ? std::move(m_onConfirm) : std::move(m_onCancel);
    dismiss();
    if (run)
        run();
}

}  // namespace sayvane
