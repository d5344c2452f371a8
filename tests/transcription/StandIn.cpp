#include "StandIn.h"

#include "config/Log.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpServer>

#include <cstdio>

namespace sayvane::test {

StandIn::StandIn() : m_dir(QDir::tempPath() + QStringLiteral("/sayvane-standin-XXXXXX"))
{
    // A test process started by another test uses its parent's files.
    m_inherited = qEnvironmentVariableIsSet("SAYVANE_STANDIN_RECORD");
    if (m_inherited)
        return;
    qputenv("SAYVANE_STANDIN_CONTROL", QFile::encodeName(m_dir.filePath(QStringLiteral("control.json"))));
    qputenv("SAYVANE_STANDIN_RECORD", QFile::encodeName(m_dir.filePath(QStringLiteral("record.jsonl"))));
    control({});
}

StandIn::~StandIn()
{
    if (m_inherited)
        return;
    qunsetenv("SAYVANE_STANDIN_CONTROL");
    qunsetenv("SAYVANE_STANDIN_RECORD");
}

QString StandIn::path() { return helperPath(QStringLiteral("whisper-standin/whisper-server")); }

void StandIn::control(const QJsonObject& settings)
{
    // Written aside and renamed, so the stand-in never reads half a file.
    const QString target = m_dir.filePath(QStringLiteral("control.json"));
    const QString temporary = target + QStringLiteral(".new");
    QFile file(temporary);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QJsonDocument(settings).toJson());
        file.close();
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData());
    }
}

QList<QJsonObject> StandIn::events() const
{
    QList<QJsonObject> list;
    QFile file(m_dir.filePath(QStringLiteral("record.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    }
    return list;
}

QList<QJsonObject> StandIn::starts() const
{
    QList<QJsonObject> list;
    for (const QJsonObject& e : events()) {
        if (e.value("event").toString() == QLatin1String("start"))
            list.append(e);
    }
    return list;
}

int StandIn::listening() const
{
    int n = 0;
    for (const QJsonObject& e : events())
        n += e.value("event").toString() == QLatin1String("listening") ? 1 : 0;
    return n;
}

QList<QJsonObject> StandIn::requests(const QString& method, const QString& path) const
{
    QList<QJsonObject> list;
    for (const QJsonObject& e : events()) {
        if (e.value("event").toString() == QLatin1String("request") && e.value("method").toString() == method
            && e.value("path").toString() == path && !isWarmUp(e))
            list.append(e);
    }
    return list;
}

QList<QJsonObject> StandIn::warmUps(const QString& path) const
{
    QList<QJsonObject> list;
    for (const QJsonObject& e : events()) {
        if (e.value("event").toString() == QLatin1String("request") && e.value("path").toString() == path
            && isWarmUp(e))
            list.append(e);
    }
    return list;
}

bool StandIn::isWarmUp(const QJsonObject& request)
{
    // One silent second at 16 kHz, 16 bits: 44 bytes of header and 32000 of zeros.
    for (const QJsonValue& v : request.value("parts").toArray()) {
        const QJsonObject part = v.toObject();
        if (part.value("name").toString() == QLatin1String("file"))
            return part.value("size").toInt() == 32044 && part.value("silent").toBool();
    }
    return false;
}

namespace {

bool portIsFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}

}  // namespace

int freePort()
{
    for (;;) {
        const int port = QRandomGenerator::global()->bounded(20000, 30000);
        if (portIsFree(port))
            return port;
    }
}

int freePortWithFreeExtension(int digit)
{
    for (;;) {
        const int port = QRandomGenerator::global()->bounded(2000, 6000);
        if (portIsFree(port) && portIsFree(port * 10 + digit))
            return port;
    }
}

bool systemServerInstalled()
{
    return QFileInfo(QStringLiteral("/usr/bin/whisper-server")).isExecutable()
        || QFileInfo(QStringLiteral("/usr/local/bin/whisper-server")).isExecutable()
        || QFileInfo(QCoreApplication::applicationDirPath() + "/../libexec/sayvane/whisper-server").isExecutable();
}

QStringList partSummary(const QJsonObject& request)
{
    QStringList list;
    for (const QJsonValue& v : request.value("parts").toArray()) {
        const QJsonObject part = v.toObject();
        if (part.value("filename").toString().isEmpty())
            list.append(part.value("name").toString() + QLatin1Char('=') + part.value("value").toString());
        else
            list.append(part.value("name").toString() + QLatin1Char(';') + part.value("filename").toString()
                        + QLatin1Char(';') + part.value("contentType").toString() + QLatin1Char(';')
                        + QString::number(part.value("size").toInt()));
    }
    return list;
}

}  // namespace sayvane::test
