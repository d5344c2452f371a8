#include "system/window/NoticeWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sayvane::window {

NoticeWindow::NoticeWindow(const Notifier::Message& message, bool bypassWindowManager, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("noticeWindow"));
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    if (bypassWindowManager)
        flags |= Qt::X11BypassWindowManagerHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Sayvane"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFixedWidth(kWidth);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(6);
    auto* summary = new QLabel(message.summary, this);
    summary->setObjectName(QStringLiteral("noticeSummary"));
    QFont bold = summary->font();
    bold.setBold(true);
    summary->setFont(bold);
    summary->setWordWrap(true);
    column->addWidget(summary);
    if (!message.body.isEmpty()) {
        auto* body = new QLabel(message.body, this);
        body->setObjectName(QStringLiteral("noticeBody"));
        body->setWordWrap(true);
        column->addWidget(body);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto addButton = [&](const QString& label, std::function<void()> run) {
        auto* button = new QPushButton(label, this);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, run = std::move(run)] {
            close();
            if (run)
                run();
        });
        buttons->addWidget(button);
    };
    for (const Notifier::Action& action : message.actions)
        addButton(action.label, action.run);
    addButton(tr("Close"), {});
    column->addLayout(buttons);
    adjustSize();
}

}  // namespace sayvane::window
