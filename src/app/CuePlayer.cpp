#include "app/CuePlayer.h"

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

QString CuePlayer::dataDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath()
                           + QStringLiteral("/../share/sayvane"));
}

QString CuePlayer::soundFile(const QString& name)
{
    static const QStringList known{QStringLiteral("Pop"), QStringLiteral("Tink"),
                                   QStringLiteral("Bottle")};
    if (!known.contains(name))
        return {};
    return dataDir() + QStringLiteral("/sounds/") + name.toLower() + QStringLiteral(".wav");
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
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Sayvane",
                            CA_PROP_APPLICATION_ID, "app.sayvane.Sayvane", nullptr);
    return true;
}

void CuePlayer::play(const QString& name)
{
    const QString file = soundFile(name);
    if (file.isEmpty() || !QFileInfo::exists(file) || !ensureContext())
        return;
    const QByteArray path = QFile::encodeName(file);
    const QByteArray id = name.toUtf8();
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, path.constData(),
                    CA_PROP_EVENT_DESCRIPTION, id.constData(),
                    CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
}

void CuePlayer::beep()
{
    if (!ensureContext())
        return;
    ca_context_play(m_context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                    "Sayvane alert", nullptr);
}

}  // namespace sayvane
