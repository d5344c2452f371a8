#include "system/wayland/WtypeChordSender.h"

#include "config/Log.h"
#include "core/Clock.h"
#include "system/wayland/WaylandConnection.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace sayvane::wayland {

namespace {

// wtype's names of the modifiers among the chords' keys.
QString modifierName(const QString& key)
{
    if (key.startsWith(QLatin1String("Control")))
        return QStringLiteral("ctrl");
    if (key.startsWith(QLatin1String("Shift")))
        return QStringLiteral("shift");
    return {};
}

}  // namespace

WtypeChordSender::WtypeChordSender(QString program, bool offered, Clock& clock)
    : m_program(std::move(program)), m_offered(offered), m_clock(clock)
{}

QString WtypeChordSender::findProgram() { return QStandardPaths::findExecutable(QStringLiteral("wtype")); }

bool WtypeChordSender::isOffered(const WaylandConnection& connection)
{
    return connection.offers("zwp_virtual_keyboard_manager_v1");
}

QStringList WtypeChordSender::argumentsFor(InputInjector::Chord chord)
{
    // Modifiers down in order, the key tapped, modifiers up in reverse.
    QStringList down, up, keys;
    for (const QString& key : ChordSender::keysOf(chord)) {
        const QString modifier = modifierName(key);
        if (modifier.isEmpty()) {
            keys << QStringLiteral("-k") << key;
        } else {
            down << QStringLiteral("-M") << modifier;
            up.prepend(modifier);
            up.prepend(QStringLiteral("-m"));
        }
    }
    return down + keys + up;
}

BackendInfo WtypeChordSender::backendInfo() const
{
    if (!m_offered)
        return {QStringLiteral("wtype"), tr("the compositor offers no virtual keyboard")};
    if (m_program.isEmpty())
        return {QStringLiteral("wtype"), tr("wtype is not installed (install the “wtype” package)")};
    return {QStringLiteral("wtype"), {}};
}

void WtypeChordSender::send(InputInjector::Chord chord, Done done)
{
    if (!ready()) {
        if (done)
            done(false);
        return;
    }
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::MergedChannels);
    auto finished = std::make_shared<Done>(std::move(done));
    const auto end = [process, finished](bool sent) {
        if (*finished) {
            if (!sent)
                Log::log(QStringLiteral("insert: wtype failed: ")
                         + QString::fromLocal8Bit(process->readAll().left(500)).trimmed());
            Done report = std::move(*finished);
            *finished = nullptr;
            report(sent);
        }
        process->deleteLater();
    };
    connect(process, &QProcess::finished, this, [process, end](int code, QProcess::ExitStatus status) {
        end(status == QProcess::NormalExit && code == 0);
    });
    connect(process, &QProcess::errorOccurred, this, [process, end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false);
    });
    QPointer<QProcess> guard(process);
    m_clock.singleShot(kDeadline, process, [guard, end] {
        if (guard && guard->state() != QProcess::NotRunning) {
            guard->kill();
            end(false);
        }
    });
    process->start(m_program, argumentsFor(chord));
}

}  // namespace sayvane::wayland
