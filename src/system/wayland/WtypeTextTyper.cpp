#include "system/wayland/WtypeTextTyper.h"

#include "config/Log.h"
#include "core/Clock.h"

#include <QPointer>
#include <QProcess>

#include <memory>

namespace sayvane::wayland {

namespace {

constexpr int kKeymapSettleMs = 100;

}  // namespace

WtypeTextTyper::WtypeTextTyper(QString program, bool offered, Clock& clock)
    : m_program(std::move(program)), m_offered(offered), m_clock(clock)
{}

BackendInfo WtypeTextTyper::backendInfo() const
{
    if (!m_offered)
        return {QStringLiteral("wtype"), tr("the compositor offers no virtual keyboard")};
    if (m_program.isEmpty())
        return {QStringLiteral("wtype"), tr("wtype is not installed (install the “wtype” package)")};
    return {QStringLiteral("wtype"), {}};
}

void WtypeTextTyper::type(const QString& text, Done done)
{
    const qsizetype total = text.toUcs4().size();
    if (!backendInfo().isAvailable()) {
        if (done)
            done(Result{Result::End::failed, 0, total});
        return;
    }
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto finished = std::make_shared<Done>(std::move(done));
    const auto end = [process, finished, total](Result::End how, qsizetype typed) {
        if (*finished) {
            if (how != Result::End::finished)
                Log::log(QStringLiteral("insert: wtype could not type the text: ")
                         + QString::fromLocal8Bit(process->readAll().left(500)).trimmed());
            Done report = std::move(*finished);
            *finished = nullptr;
            if (report)
                report(Result{how, typed, total});
        }
        process->deleteLater();
    };
    connect(process, &QProcess::finished, this, [end, total](int code, QProcess::ExitStatus status) {
        const bool typed = status == QProcess::NormalExit && code == 0;
        end(typed ? Result::End::finished : Result::End::failed, typed ? total : 0);
    });
    connect(process, &QProcess::errorOccurred, this, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(Result::End::failed, 0);
    });
    QPointer<QProcess> guard(process);
    m_clock.singleShot(std::chrono::milliseconds(kDeadlineBaseMs + kDeadlinePerCharMs * total), process,
                       [guard, end, total] {
                           if (guard && guard->state() != QProcess::NotRunning) {
                               guard->kill();
                               end(Result::End::failed, total);
                           }
                       });
    // wtype hands the compositor a keymap of the text's characters before it
    // types; the focused program gets a moment to take it, or it may read the
    // first key with the keymap it had.
    process->start(m_program, {QStringLiteral("-s"), QString::number(kKeymapSettleMs), QStringLiteral("-")});
    process->write(text.toUtf8());
    process->closeWriteChannel();
}

}  // namespace sayvane::wayland
