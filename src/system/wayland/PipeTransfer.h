#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace sayvane {
class Clock;
class Timer;
}  // namespace sayvane

namespace sayvane::wayland {

// One transfer of clipboard data through a pipe, done on the main thread
// without ever waiting on the other program: the descriptor is made
// non-blocking and served by a socket notifier. A transfer ends once, with
// `done`: complete, or cut short by the deadline, an error or the size
// limit. It owns the descriptor and closes it when it ends.
class PipeTransfer final : public QObject {
public:
    // How a read ended: at the end of the data, cut short (the deadline, an
    // error), or past the size limit.
    enum class End { complete, cutShort, tooLarge };
    // Reads `fd` to its end. `done(end, data)`; the data only when complete.
    using ReadDone = std::function<void(End end, QByteArray data)>;
    // `deadline` is how long the writer may send nothing; while data keeps
    // coming the read may go on up to `longest` in all (at least `deadline`).
    static PipeTransfer* read(int fd, qint64 limit, std::chrono::milliseconds deadline, Clock& clock, ReadDone done,
                              QObject* parent, std::chrono::milliseconds longest = {});
    // Writes `data` into `fd`, then closes it. `done(complete)`.
    using WriteDone = std::function<void(bool complete)>;
    static PipeTransfer* write(int fd, QByteArray data, std::chrono::milliseconds deadline, Clock& clock,
                               WriteDone done, QObject* parent);

    ~PipeTransfer() override;

    // Waits here, at most `limit`, for the transfer to end (for a caller
    // that needs the answer now); it goes on as before if it has not.
    void waitFor(std::chrono::milliseconds limit);

private:
    PipeTransfer(int fd, Clock& clock, std::chrono::milliseconds deadline, QObject* parent);
    void readSome();
    void writeSome();
    // Ends the transfer once and lets the object go.
    void finish(bool complete);
    bool m_tooLarge = false;
    Clock* m_clock = nullptr;
    std::chrono::milliseconds m_idle{0};
    qint64 m_endsByMs = 0;  // the latest a reading writer may take

    int m_fd = -1;
    bool m_writing = false;
    qint64 m_limit = 0;
    QByteArray m_data;
    qint64 m_written = 0;
    ReadDone m_readDone;
    WriteDone m_writeDone;
    bool m_finished = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<Timer> m_deadline;
};

}  // namespace sayvane::wayland
