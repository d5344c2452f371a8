#include "transcription/TranscriptStream.h"

#include "transcription/TranscriptSegments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace sayvane::TranscriptStream {

bool isEventStream(const QByteArray& contentType, const QByteArray& body)
{
    return contentType.toLower().startsWith("text/event-stream") || body.startsWith("data:")
        || body.startsWith("event:");
}

Reading read(const QByteArray& body, bool whole)
{
    QByteArray text = body;
    text.replace("\r\n", "\n");
    QList<QByteArray> events = text.split('\n');
    Reading reading;
    QString deltas;
    QStringList segments;
    std::optional<QString> final;

    // Events end at a blank line; an unfinished one waits for the rest.
    QList<QByteArray> blocks;
    QByteArray current;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QByteArray& line = events[i];
        const bool last = i == events.size() - 1;
        if (line.isEmpty() && !last) {
            if (!current.isEmpty())
                blocks.append(current);
            current.clear();
            continue;
        }
        if (last) {
            if (whole && !(current + line).trimmed().isEmpty())
                blocks.append(current + (current.isEmpty() ? QByteArray() : QByteArray("\n")) + line);
            break;
        }
        current += current.isEmpty() ? line : '\n' + line;
    }

    for (const QByteArray& block : blocks) {
        QByteArray data;
        for (const QByteArray& line : block.split('\n')) {
            if (line.startsWith("data:")) {
                QByteArray value = line.mid(5);
                if (value.startsWith(' '))
                    value.remove(0, 1);
                data += data.isEmpty() ? value : '\n' + value;
            }
        }
        if (data.isEmpty())
            continue;
        ++reading.events;
        if (data.trimmed() == "[DONE]") {
            reading.done = true;
            break;
        }
        const QJsonObject event = QJsonDocument::fromJson(data).object();
        const QString type = event.value(QStringLiteral("type")).toString();
        const QJsonValue error = event.value(QStringLiteral("error"));
        if (type == QLatin1String("error") || !error.isUndefined()) {
            const QJsonValue message = error.isString() ? error : error.toObject().value(QStringLiteral("message"));
            reading.error = message.isString() ? message.toString() : QString::fromUtf8(data);
            reading.done = true;
            break;
        }
        if (type == QLatin1String("transcript.text.delta")) {
            deltas += event.value(QStringLiteral("delta")).toString();
        } else if (type == QLatin1String("transcript.text.done")) {
            final = event.value(QStringLiteral("text")).toString();
            reading.done = true;
            break;
        } else if (event.contains(QStringLiteral("choices"))) {
            bool finished = false;
            for (const QJsonValue& choice : event.value(QStringLiteral("choices")).toArray()) {
                const QJsonObject c = choice.toObject();
                deltas += c.value(QStringLiteral("delta")).toObject().value(QStringLiteral("content")).toString();
                finished = finished || c.value(QStringLiteral("finish_reason")).isString();
            }
            if (finished) {
                reading.done = true;
                break;
            }
        } else if (event.value(QStringLiteral("text")).isString()) {
            segments.append(event.value(QStringLiteral("text")).toString());
        }
    }
    if (final)
        reading.text = final->trimmed();
    else if (!deltas.isEmpty())
        reading.text = deltas.trimmed();
    else
        reading.text = TranscriptSegments::join(segments);
    return reading;
}

}  // namespace sayvane::TranscriptStream
