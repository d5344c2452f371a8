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

WtypeTextTyper::WtypeTextTyper(QString program, bool offered, Clock& clock, Watch watch)
    : m_program(std::move(program)), m_offered(offered), m_clock(clock), m_watch(std::move(watch))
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
    const std::shared_ptr<Typing> typing = beginTyping(text, std::move(done));
    if (!typing)
        return;
    if (typing->characters.isEmpty()) {
        typing->end(Result::End::finished);
        return;
    }
    if (m_watch.focusedWindow)
        typing->window = m_watch.focusedWindow();
    typeRun(typing);
}

void WtypeTextTyper::typeRun(const std::shared_ptr<Typing>& typing)
{
    const qsizetype length = std::min<qsizetype>(kRunLength, typing->total() - typing->typed);
    const QList<uint> run = typing->characters.mid(typing->typed, length);
    const QString runText = QString::fromUcs4(reinterpret_cast<const char32_t*>(run.constData()), run.size());

    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto over = std::make_shared<bool>(false);
    // How the run ended: `typed` tells whether its characters count as gone.
    const auto runEnded = [this, process, over, typing, length](bool ok, bool typed) {
        if (std::exchange(*over, true))
            return;
        if (!ok)
            Log::log(QStringLiteral("insert: wtype could not type the text: ")
                     + QString::fromLocal8Bit(process->readAll().left(500)).trimmed());
        process->deleteLater();
        if (typed)
            typing->typed += length;
        if (!ok) {
            typing->end(Result::End::failed);
            return;
        }
        if (typing->typed >= typing->total()) {
            typing->end(Result::End::finished);
            return;
        }
        // Between runs: the user's key or another window stops the rest.
        if (m_watch.keyHeld && m_watch.keyHeld().value_or(false)) {
            Log::log(QStringLiteral("insert: typing stopped by a key press after %1 of %2 characters")
                         .arg(typing->typed)
                         .arg(typing->total()));
            typing->end(Result::End::keyPressed);
            return;
        }
        if (typing->window && m_watch.focusedWindow && m_watch.focusedWindow() != typing->window) {
            Log::log(QStringLiteral("insert: typing stopped as the focus moved after %1 of %2 characters")
                         .arg(typing->typed)
                         .arg(typing->total()));
            typing->end(Result::End::focusMoved);
            return;
        }
        typeRun(typing);
    };
    connect(process, &QProcess::finished, this, [runEnded](int code, QProcess::ExitStatus status) {
        const bool ok = status == QProcess::NormalExit && code == 0;
        // Begun and failed: what it typed is not known, so it counts whole.
        runEnded(ok, true);
    });
    connect(process, &QProcess::errorOccurred, this, [runEnded](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            runEnded(false, false);
    });
    QPointer<QProcess> guard(process);
    m_clock.singleShot(std::chrono::milliseconds(kDeadlineBaseMs + kDeadlinePerCharMs * length), process,
                       [guard, runEnded] {
                           if (guard && guard->state() != QProcess::NotRunning) {
                               runEnded(false, true);
                               guard->kill();
                           }
                       });
    // wtype hands the compositor a keymap of the run's characters before it
    // types; the focused program gets a moment to take it, or it may read the
    // first key with the keymap it had.
    process->start(m_program, {QStringLiteral("-s"), QString::number(kKeymapSettleMs), QStringLiteral("-")});
    process->write(runText.toUtf8());
    process->closeWriteChannel();
}

}  // namespace sayvane::wayland
