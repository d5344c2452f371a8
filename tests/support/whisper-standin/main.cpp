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
//   gpuFails        true: like a GPU build whose device cannot run it, the
//                   process prints what the real server prints for its GPU
//                   and exits at start (code 1) unless "-ng" is given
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
//   inferenceQueue  an array of "inference" objects (their keys, and
//                   "segments"): the n-th transcription that is not a
//                   warm-up (a silent recording) takes the n-th, over
//                   "inference"; later ones take "inference" alone
//   oneAtATime      true: transcriptions are computed one after another, as
//                   the real server's are (its model is shared): the delay
//                   of one that arrives while another is being computed
//                   starts when that one is done, even if its client has
//                   gone away meanwhile
//   crashOn         a route ("/", "/inference") or "*": the process
//                   kills itself with SIGKILL when such a request arrives
//   hangOn          the same, but the process stops serving for good
//   recordBodies    true: the record holds each request body in base64
//   flags           the command-line flags this server takes and lists in
//                   its --help, e.g. ["-t", "-nc", "--request-path"] for an
//                   older release; by default those of whisper.cpp v1.9.3.
//                   Any other flag is refused as the real server refuses it
//                   (a message, the usage, exit code 0).
//   segments        for a verbose_json request without an "inference" body:
//                   the answer's segments, each {"text", "no_speech_prob",
//                   "avg_logprob"}; by default one " hello world" segment
//
// A request that asks for response_format=verbose_json is answered in the
// shape whisper-server gives it (task, language, duration, text, segments);
// any other with {"text": ...}.
//
// Every event is appended as one JSON line to the file named by
// SAYVANE_STANDIN_RECORD: {"event":"start","pid":..,"argv":[..]} at start and
// {"event":"request","method":..,"path":..,"headers":{..},"parts":[..],
// "receivedNs":.., "connection":..} for every request ({"event":"listening"} once the port is
// bound), each part with "name", "filename", "contentType", "size" and (for
// parts without a file name) "value" (for file parts "silent": whether every
// byte after a WAV header is zero); "receivedNs" is when the whole request
// had arrived, on the monotonic clock, and "connection" numbers the
// connections from 1.
#include "support/http/LocalHttpServer.h"
#include "support/http/Multipart.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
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
// Transcriptions other than warm-ups so far, and when the one being
// computed is done (on g_uptime).
int g_transcriptions = 0;
qint64 g_busyUntilMs = 0;
QElapsedTimer g_uptime;

struct Flag {
    const char* shortName;  // may be empty
    const char* longName;
    bool takesValue;
    const char* help;
};

// whisper.cpp v1.9.3's flags that the engine may pass, and -nc of the older
// releases.
constexpr Flag kFlags[] = {
    {"-t", "--threads", true, "number of threads to use during computation"},
    {"-nc", "--no-context", false, "do not use previous audio context"},
    {"-m", "--model", true, "model path"},
    {"", "--host", true, "Hostname/ip-adress for the server"},
    {"", "--port", true, "Port number for the server"},
    {"", "--request-path", true, "Request path for all requests"},
    {"-nt", "--no-timestamps", false, "do not print timestamps"},
    {"-ac", "--audio-ctx", true, "audio context size (0 - all)"},
    {"-ng", "--no-gpu", false, "do not use gpu"},
    {"-dev", "--device", true, "GPU device ID (default: 0)"},
    {"-fa", "--flash-attn", false, "enable flash attention"},
    {"-nfa", "--no-flash-attn", false, "disable flash attention"},
    {"-nlp", "--no-language-probabilities", false, "exclude language probabilities from verbose_json output"},
    {"", "--vad", false, "enable Voice Activity Detection (VAD)"},
    {"-vm", "--vad-model", true, "VAD model path"},
};

const QStringList kDefaultFlags{"-t",  "-m",   "--host", "--port", "--request-path", "-nt",   "-ac",
                                "-ng", "-dev", "-fa",    "-nfa",   "-nlp",           "--vad", "-vm"};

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
                else
                    p.insert("silent", part.data.size() > 44 && part.data.mid(44).count('\0') == part.data.size() - 44);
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
    const auto parts =
        sayvane::test::parseMultipart(request.body, sayvane::test::boundaryOf(request.header("content-type")));
    if (parts) {
        for (const auto& part : *parts) {
            if (part.name == name)
                return part.data;
        }
    }
    return std::nullopt;
}

// The request's recording is silent: a warm-up.
bool isSilentRecording(const HttpRequest& request)
{
    const std::optional<QByteArray> file = partValue(request, "file");
    return file && file->size() > 44 && file->mid(44).count('\0') == file->size() - 44;
}

bool isGgmlModel(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == "lmgg";
}

QByteArray verboseAnswer(const QJsonObject& control, const HttpRequest& request);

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
        QJsonObject inference = control.value("inference").toObject();
        QJsonObject shape = control;
        if (!isSilentRecording(request)) {
            const QJsonArray queue = control.value("inferenceQueue").toArray();
            const int n = g_transcriptions++;
            if (n < queue.size()) {
                const QJsonObject own = queue[n].toObject();
                for (auto it = own.begin(); it != own.end(); ++it)
                    inference.insert(it.key(), it.value());
                if (own.contains("segments"))
                    shape.insert("segments", own.value("segments"));
            }
        }
        const bool verbose = partValue(request, "response_format") == "verbose_json";
        const QByteArray standard = verbose ? verboseAnswer(shape, request) : "{\"text\":\" hello world\\n\"}";
        HttpResponse r =
            HttpResponse::text(inference.value("status").toInt(200),
                               inference.contains("body") ? inference.value("body").toString().toUtf8() : standard,
                               inference.value("contentType").toString(QStringLiteral("application/json")).toUtf8());
        const QJsonObject headers = inference.value("headers").toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        r.delayMs = inference.value("delayMs").toInt(0);
        if (control.value("oneAtATime").toBool()) {
            const qint64 now = g_uptime.elapsed();
            const qint64 start = std::max(now, g_busyUntilMs);
            g_busyUntilMs = start + r.delayMs;
            r.delayMs = int(g_busyUntilMs - now);
        }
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
        return HttpResponse::text(200, "Load was successful!", "application/text");
    }
    return HttpResponse::text(404, "Not Found");
}

// The flags this stand-in takes: the control's "flags", or v1.9.3's.
QStringList takenFlags(const QJsonObject& control)
{
    if (!control.value("flags").isArray())
        return kDefaultFlags;
    QStringList flags;
    for (const QJsonValue& v : control.value("flags").toArray())
        flags.append(v.toString());
    // A server always takes these.
    flags << "-m"
          << "--host"
          << "--port";
    return flags;
}

const Flag* flagFor(const QByteArray& arg, const QStringList& taken)
{
    for (const Flag& flag : kFlags) {
        const bool named = (flag.shortName[0] && arg == flag.shortName) || arg == flag.longName;
        const QString key =
            flag.shortName[0] ? QString::fromLatin1(flag.shortName) : QString::fromLatin1(flag.longName);
        if (named && taken.contains(key))
            return &flag;
    }
    return nullptr;
}

void usage(const char* program, const QStringList& taken)
{
    std::printf("\nusage: %s [options] \n\noptions:\n", program);
    std::printf("  -h,        --help                      [default] show this help message and exit\n");
    for (const Flag& flag : kFlags) {
        const QString key =
            flag.shortName[0] ? QString::fromLatin1(flag.shortName) : QString::fromLatin1(flag.longName);
        if (!taken.contains(key))
            continue;
        QByteArray names = flag.shortName[0] ? QByteArray(flag.shortName) + ", " : QByteArray();
        names += QByteArray(flag.longName) + (flag.takesValue ? " N," : ",");
        std::printf("  %-38s [       ] %s\n", names.constData(), flag.help);
    }
    std::printf("\n");
}

// The answer for a verbose_json request, shaped as whisper-server's.
QByteArray verboseAnswer(const QJsonObject& control, const HttpRequest& request)
{
    QJsonArray segments = control.value("segments").toArray();
    if (!control.contains("segments"))
        segments.append(QJsonObject{{"text", " hello world"}, {"no_speech_prob", 0.01}, {"avg_logprob", -0.2}});
    QJsonArray shaped;
    QString text;
    for (int i = 0; i < segments.size(); ++i) {
        QJsonObject segment = segments[i].toObject();
        segment.insert("id", i);
        segment.insert("start", i * 2.0);
        segment.insert("end", i * 2.0 + 2.0);
        segment.insert("temperature", 0.0);
        text += segment.value("text").toString() + "\n";
        shaped.append(segment);
    }
    const std::optional<QByteArray> language = partValue(request, "language");
    return QJsonDocument(QJsonObject{{"task", "transcribe"},
                                     {"language", QString::fromUtf8(language.value_or("en"))},
                                     {"duration", 1.0},
                                     {"text", text},
                                     {"segments", shaped}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char** argv)
{
    QString model;
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;
    const QStringList taken = takenFlags(readControl());
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(argv[0], taken);
            return 0;
        }
        const Flag* flag = flagFor(arg, taken);
        if (!flag) {
            std::fprintf(stderr, "error: unknown argument: %s\n", argv[i]);
            usage(argv[0], taken);
            return 0;
        }
        if (!flag->takesValue)
            continue;
        if (i + 1 >= argc) {
            usage(argv[0], taken);
            return 0;
        }
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (arg == "-m" || arg == "--model")
            model = value;
        else if (arg == "--host")
            host = value;
        else if (arg == "--port")
            port = value.toInt();
        else if (arg == "--request-path")
            g_requestPath = value.toUtf8();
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
    g_uptime.start();
    const QJsonObject control = readControl();
    if (control.value("gpuFails").toBool()) {
        if (!args.contains(QStringLiteral("-ng"))) {
            std::fprintf(stderr, "whisper_backend_init_gpu: using Vulkan0 backend\n");
            // (Not the backend's own prefix: that would make this a GPU build.)
            std::fprintf(stderr, "vk::Device::createBuffer: ErrorOutOfDeviceMemory\n");
            return 1;
        }
        std::fprintf(stderr, "whisper_backend_init_gpu: no GPU found\n");
    }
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
            std::fprintf(stderr, "error: couldn't bind to server socket: hostname=%s port=%d\n", qPrintable(host),
                         port);
            ::_exit(1);
        }
        record(QJsonObject{{"event", "listening"}, {"pid", static_cast<qint64>(::getpid())}});
        std::printf("whisper-standin: listening at http://%s:%d\n", qPrintable(host), port);
        std::fflush(stdout);
    });
    return app.exec();
}
