// A stand-in for whisper-server, launched by the engine tests as a real child
// process. It takes whisper-server's command line and answers like it on the
// given host and port: GET P/, POST P/inference, POST P/load and GET P/health,
// where P is the --request-path (empty by default); with a request path the
// bare routes answer 404. Connections are kept alive between requests, and
// every answer carries "Access-Control-Allow-Origin: *", as the real server's
// do. POST P/load names a model file in its "model" part; a file that is not
// a ggml model ends the process (exit code 1), as it ends the real server.
//
// Behaviour is steered by a JSON control file named by the environment
// variable SAYVANE_STANDIN_CONTROL (read at start and again at each request),
// with these optional keys:
//
//   listenDelayMs   wait this long before binding the port ("loading the
//                   model"); connections are refused until then
//   sharePort       true: the port is bound with SO_REUSEPORT, so that
//                   other stand-ins told the same may listen on it as well
//   exitAfterMs     exit on its own this long after start ...
//   exitCode        ... with this exit code (default 1), or
//   exitSignal      ... by this signal
//   ignoreSigterm   true: SIGTERM is ignored (only SIGKILL ends it)
//   root            {"status": 200, "mode": "answer" | "silent" | "drop"}
//                   "silent" keeps the connection open without answering,
//                   "drop" closes it without an answer
//   inference       {"status": 200, "body": "...", "contentType": "...",
//                    "delayMs": 0, "trickleMs": 0, "generatedBytes": -1, "closeAfter": false,
//                    "headers": {"Name": "value"}}
//                   "trickleMs" sends the body one byte at a time, that far
//                   apart; "generatedBytes" sends a body of that many bytes;
//                   "closeAfter" closes the connection once answered, although
//                   the answer said it stays open
//   crashOn         a route ("/", "/inference") or "*": the process
//                   kills itself with SIGKILL when such a request arrives
//   hangOn          the same, but the process stops serving for good
//   recordBodies    true: the record holds each request body in base64
//
// Every event is appended as one JSON line to the file named by
// SAYVANE_STANDIN_RECORD: {"event":"start","pid":..,"argv":[..]} at start and
// {"event":"request","method":..,"path":..,"headers":{..},"parts":[..],
// "receivedNs":.., "connection":..} for every request ({"event":"listening"} once the port is
// bound), each part with "name", "filename", "contentType", "size" and (for
// parts without a file name) "value"; "receivedNs" is when the whole request
// had arrived, on the monotonic clock, and "connection" numbers the
// connections from 1.
#include "support/http/LocalHttpServer.h"
#include "support/http/Multipart.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <csignal>
#include <optional>
#include <cstdio>
#include <unistd.h>

using sayvane::test::HttpRequest;
using sayvane::test::HttpResponse;

namespace {

QJsonObject readControl()
{
    const QString path = qEnvironmentVariable("SAYVANE_STANDIN_CONTROL");
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void record(const QJsonObject& event)
{
    const QString path = qEnvironmentVariable("SAYVANE_STANDIN_RECORD");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
}

QByteArray g_requestPath;

// "crashOn" and "hangOn" name routes without the request path.
bool matches(const QJsonValue& which, const QByteArray& path)
{
    const QString p = which.toString();
    return !p.isEmpty() && (p == QLatin1String("*") || g_requestPath + p.toUtf8() == path);
}

void recordRequest(const HttpRequest& request, bool withBody)
{
    QJsonObject event{{"event", "request"},
                      {"method", QString::fromUtf8(request.method)},
                      {"path", QString::fromUtf8(request.path)},
                      {"receivedNs", request.receivedAtNs},
                      {"connection", request.connection}};
    QJsonObject headers;
    for (auto it = request.headers.begin(); it != request.headers.end(); ++it)
        headers.insert(QString::fromUtf8(it.key()), QString::fromUtf8(it.value()));
    event.insert("headers", headers);
    const QByteArray boundary = sayvane::test::boundaryOf(request.header("content-type"));
    if (!boundary.isEmpty()) {
        const auto parts = sayvane::test::parseMultipart(request.body, boundary);
        if (parts) {
            QJsonArray list;
            for (const auto& part : *parts) {
                QJsonObject p{{"name", QString::fromUtf8(part.name)},
                              {"filename", QString::fromUtf8(part.filename)},
                              {"contentType", QString::fromUtf8(part.headers.value("content-type"))},
                              {"size", part.data.size()}};
                if (part.filename.isEmpty())
                    p.insert("value", QString::fromUtf8(part.data));
                list.append(p);
            }
            event.insert("parts", list);
        } else {
            event.insert("multipartError", true);
        }
    }
    if (withBody)
        event.insert("bodyBase64", QString::fromLatin1(request.body.toBase64()));
    record(event);
}

[[noreturn]] void hangForever()
{
    for (;;)
        ::pause();
}

// The value of the multipart part `name`, or nothing.
std::optional<QByteArray> partValue(const HttpRequest& request, const QByteArray& name)
{
    const auto parts = sayvane::test::parseMultipart(request.body,
                                                     sayvane::test::boundaryOf(request.header("content-type")));
    if (parts) {
        for (const auto& part : *parts) {
            if (part.name == name)
                return part.data;
        }
    }
    return std::nullopt;
}

bool isGgmlModel(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "lmgg";
}

HttpResponse answer(const HttpRequest& request)
{
    const QJsonObject control = readControl();
    recordRequest(request, control.value("recordBodies").toBool());
    if (matches(control.value("crashOn"), request.path))
        ::raise(SIGKILL);
    if (matches(control.value("hangOn"), request.path))
        hangForever();

    const QByteArray& p = g_requestPath;
    if (request.path == p + "/" && request.method == "GET") {
        const QJsonObject root = control.value("root").toObject();
        const QString mode = root.value("mode").toString(QStringLiteral("answer"));
        HttpResponse r = HttpResponse::text(root.value("status").toInt(200),
                                            "<html><body>whisper.cpp server</body></html>", "text/html");
        if (mode == QLatin1String("silent"))
            r.delayMs = 24 * 3600 * 1000;
        else if (mode == QLatin1String("drop"))
            r.dropConnection = true;
        return r;
    }
    if (request.path == p + "/health" && request.method == "GET")
        return HttpResponse::json("{\"status\":\"ok\"}");
    if (request.path == p + "/inference" && request.method == "POST") {
        const QJsonObject inference = control.value("inference").toObject();
        HttpResponse r = HttpResponse::text(
            inference.value("status").toInt(200),
            inference.value("body").toString(QStringLiteral("{\"text\":\" hello world\\n\"}")).toUtf8(),
            inference.value("contentType").toString(QStringLiteral("application/json")).toUtf8());
        const QJsonObject headers = inference.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        r.delayMs = inference.value("delayMs").toInt(0);
        r.trickleIntervalMs = inference.value("trickleMs").toInt(0);
        r.generatedBytes = inference.value("generatedBytes").toInteger(-1);
        r.closeAfterSend = inference.value("closeAfter").toBool();
        return r;
    }
    if (request.path == p + "/load" && request.method == "POST") {
        const std::optional<QByteArray> model = partValue(request, "model");
        if (!model)
            return HttpResponse::json("{\"error\":\"no 'model' field in the request\"}");
        if (!QFile::exists(QString::fromUtf8(*model)))
            return HttpResponse::json("{\"error\":\"model file not found\"}");
        if (!isGgmlModel(QString::fromUtf8(*model))) {
            std::fprintf(stderr, "error: failed to load model '%s'\n", model->constData());
            std::fflush(stderr);
            ::_exit(1);
        }
        return HttpResponse::json("{\"status\":\"load complete\"}");
    }
    return HttpResponse::text(404, "Not Found");
}

void usage(const char* program)
{
    std::printf("\nusage: %s [options]\n\noptions:\n"
                "  -h,        --help              show this help message and exit\n"
                "  -m FNAME,  --model FNAME       model path\n"
                "  --host HOST,                   Hostname/ip-adress for the server\n"
                "  --port PORT,                   Port number for the server\n"
                "  --request-path PATH,           Request path for all requests\n"
                "  -nt,       --no-timestamps     do not print timestamps\n"
                "  --vad                          enable Voice Activity Detection\n"
                "  -vm FNAME, --vad-model FNAME   VAD model path\n\n",
                program);
}

}  // namespace

int main(int argc, char** argv)
{
    QString model;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        auto value = [&]() -> QString {
            if (i + 1 >= argc) {
                usage(argv[0]);
                std::exit(0);
            }
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == "-m" || arg == "--model")
            model = value();
        else if (arg == "--host")
            host = value();
        else if (arg == "--port")
            port = value().toInt();
        else if (arg == "--request-path")
            g_requestPath = value().toUtf8();
        else if (arg == "-vm" || arg == "--vad-model")
            value();
        else if (arg == "-nt" || arg == "--no-timestamps" || arg == "--vad")
            continue;
        else {
            std::fprintf(stderr, "error: unknown argument: %s\n", argv[i]);
            usage(argv[0]);
            return 0;
        }
    }

    QJsonArray args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    record(QJsonObject{{"event", "start"}, {"pid", static_cast<qint64>(::getpid())}, {"argv", args}});

    std::printf("whisper-standin: stdout pid=%d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    std::fprintf(stderr, "whisper-standin: stderr pid=%d\n", static_cast<int>(::getpid()));

    if (model.isEmpty() || !QFile::exists(model)) {
        std::fprintf(stderr, "error: failed to open '%s'\n", qPrintable(model));
        return 3;
    }

    QCoreApplication app(argc, argv);
    const QJsonObject control = readControl();
    if (control.value("ignoreSigterm").toBool())
        ::signal(SIGTERM, SIG_IGN);

    if (control.contains("exitAfterMs")) {
        const int code = control.value("exitCode").toInt(1);
        const int sig = control.value("exitSignal").toInt(0);
        QTimer::singleShot(control.value("exitAfterMs").toInt(), [code, sig] {
            if (sig > 0) {
                ::signal(sig, SIG_DFL);
                ::raise(sig);
            }
            ::_exit(code);
        });
    }

    sayvane::test::LocalHttpServer server;
    server.setFallback(answer);
    server.setKeepAlive(true, 100, 5000);
    server.addDefaultHeader("Access-Control-Allow-Origin", "*");
    QTimer::singleShot(control.value("listenDelayMs").toInt(0), [&] {
        const bool share = control.value("sharePort").toBool();
        const auto bound = static_cast<quint16>(port);
        if (QHostAddress(host) != QHostAddress::LocalHost
            || !(share ? server.listenSharingPort(bound) : server.listen(bound))) {
            std::fprintf(stderr, "error: couldn't bind to server socket: hostname=%s port=%d\n",
                         qPrintable(host), port);
            ::_exit(1);
        }
        record(QJsonObject{{"event", "listening"}, {"pid", static_cast<qint64>(::getpid())}});
        std::printf("whisper-standin: listening at http://%s:%d\n", qPrintable(host), port);
        std::fflush(stdout);
    });
    return app.exec();
}
