#include "app/CuePlayer.h"

#include "core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <canberra.h>

namespace sayvane {

CuePlayer::CuePlayer() = default;

CuePlayer::~CuePlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

QString CuePlayer::dataDir() { return Paths::programDataDir(); }

QString CuePlayer::soundName(Cue cue)
{
    switch (cue) {
    case Cue::start:
        return QStringLiteral("Pop");
    case Cue::stop:
        return QStringLiteral("Tink");
    case Cue::cancel:
        return QStringLiteral("Bottle");
    }
    return {};
}

QString CuePlayer::soundFile(Cue cue)
{
    return dataDir() + QStringLiteral("/sounds/") + soundName(cue).toLower() + QStringLiteral(".wav");
}

bool CuePlayer::ensureContext()
{
    if (m_context)
        return true;
    if (m_failed)
        return false;
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        m_failed = true;
        return false;
    }
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Sayvane", CA_PROP_APPLICATION_ID,
                            "app.sayvane.Sayvane", nullptr);
    return true;
}

void CuePlayer::play(Cue cue)
{
    const QString file = soundFile(cue);
    const QString name = soundName(cue);
    if (!QFileInfo::exists(file) || !ensureContext())
        return;
    const QByteArray path = QFile::encodeName(file);
    const QByteArray id = name.toUtf8();
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.constData(), CA_PROP_EVENT_DESCRIPTION, id.constData(),
                    CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
}

void CuePlayer::beep()
{
    if (!ensureContext())
        return;
    ca_context_play(m_context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION, "Sayvane alert", nullptr);
}

}  // namespace sayvane
