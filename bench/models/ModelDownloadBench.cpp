// Downloads one large body from a server on the loopback interface through
// ModelDownloader and reports the throughput and how far the process's peak
// resident memory rose during the download. The body streams to disk, so the
// rise should stay within a few MB whatever the size.
//
//   bench_model_download [--megabytes N] [--max-growth-mb M]
//
// Exits with 1 when the download fails or the rise exceeds M (16 by default).
// The server is a forked child process, so its buffers are not counted.

#include "config/Config.h"
#include "models/ModelDownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr qint64 kWarmUpBytes = 1 << 20;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char* field)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    qint64 value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(file);
    return value;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Answers two requests: the small model with a 1 MB warm-up body, the other
// with `bytes` bytes written from one 64 KB buffer.
[[noreturn]] void serve(int listener, qint64 bytes)
{
    static char buffer[64 * 1024];
    for (size_t i = 0; i < sizeof buffer; ++i)
        buffer[i] = static_cast<char>(i * 131 + 7);
    std::memcpy(buffer, "lmgg", 4);  // the body starts like a ggml model
    for (int round = 0; round < 2; ++round) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            _exit(1);
        std::string request;
        char chunk[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            request.append(chunk, static_cast<size_t>(n));
        }
        const qint64 size = request.find("ggml-base.en.bin") != std::string::npos ? kWarmUpBytes : bytes;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        bool ok = writeAll(fd, head.data(), head.size());
        for (qint64 left = size; ok && left > 0; left -= static_cast<qint64>(sizeof buffer))
            ok = writeAll(fd, buffer, static_cast<size_t>(std::min<qint64>(left, sizeof buffer)));
        ::shutdown(fd, SHUT_WR);
        while (::read(fd, chunk, sizeof chunk) > 0) {}
        ::close(fd);
    }
    _exit(0);
}

bool fetch(sayvane::ModelDownloader& downloader, const sayvane::WhisperModel& model)
{
    bool installed = false;
    const auto installedConnection = QObject::connect(&downloader, &sayvane::ModelDownloader::modelInstalled,
                                                      [&](const sayvane::WhisperModel&) { installed = true; });
    QEventLoop loop;
    const auto connection = QObject::connect(&downloader, &sayvane::ModelDownloader::progressChanged, &loop, [&] {
        if (downloader.progress().isEmpty())
            loop.quit();
    });
    downloader.download(model);
    if (!downloader.progress().isEmpty())
        loop.exec();
    QObject::disconnect(connection);
    QObject::disconnect(installedConnection);
    if (!installed)
        std::fprintf(stderr, "download of %s failed: %s\n", qPrintable(model.fileName),
                     qPrintable(downloader.errors().value(model.fileName)));
    return installed;
}

}  // namespace

int main(int argc, char** argv)
{
    qint64 megabytes = 200;
    double maxGrowthMb = 16;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--megabytes") == 0)
            megabytes = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--max-growth-mb") == 0)
            maxGrowthMb = std::atof(argv[i + 1]);
    }
    const qint64 bytes = megabytes * 1000 * 1000;

    // The server first, before any thread exists.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    const pid_t server = ::fork();
    if (server == 0)
        serve(listener, bytes);
    ::close(listener);

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("SAYVANE_MODEL_REPOSITORY_URL",
            "http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/repo/");

    QCoreApplication app(argc, argv);
    int result = 0;
    {
        sayvane::ModelDownloader downloader;
        const sayvane::WhisperModel& warmUp = sayvane::WhisperModel::catalog()[4];
        const sayvane::WhisperModel& large = sayvane::WhisperModel::catalog()[3];
        if (!fetch(downloader, warmUp)) {
            result = 1;
        } else {
            const qint64 rssBefore = statusKb("VmRSS");
            const qint64 peakBefore = statusKb("VmHWM");
            QElapsedTimer timer;
            timer.start();
            const bool ok = fetch(downloader, large);
            const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            const qint64 peakAfter = statusKb("VmHWM");
            const qint64 onDisk = QFileInfo(large.path()).size();
            // The peak during the download over what was resident when it began.
            const double growthMb = static_cast<double>(peakAfter - std::max(rssBefore, qint64(0))) / 1024.0;
            std::printf("body            %lld MB (%lld bytes on disk)\n", static_cast<long long>(megabytes),
                        static_cast<long long>(onDisk));
            std::printf("time            %.2f s\n", seconds);
            std::printf("throughput      %.1f MB/s\n", static_cast<double>(bytes) / 1e6 / seconds);
            std::printf("resident before %.1f MB (peak so far %.1f MB)\n", rssBefore / 1024.0, peakBefore / 1024.0);
            std::printf("peak after      %.1f MB\n", peakAfter / 1024.0);
            std::printf("peak growth     %.1f MB (target at most %.1f MB)\n", growthMb, maxGrowthMb);
            if (!ok || onDisk != bytes) {
                std::printf("FAIL: the download did not complete\n");
                result = 1;
            } else if (growthMb > maxGrowthMb) {
                std::printf("FAIL: memory grew more than the target\n");
                result = 1;
            } else {
                std::printf("OK\n");
            }
        }
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    return result;
}
