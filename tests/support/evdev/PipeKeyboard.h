#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace sayvane::test {

// A keyboard for the evdev source without a kernel device: a named pipe in
// a folder standing in for /dev/input, into which the test writes the
// `struct input_event` records a keyboard would send. The source takes a
// named pipe for a keyboard (the ioctls that tell a keyboard apart fail on
// pipes), reads it like a device node, and sees it go when the writer
// closes it.
class PipeKeyboard {
public:
    // Makes the pipe `folder`/`name` (event0, event1, ...) and holds it open.
    PipeKeyboard(const QString& folder, const QString& name);
    ~PipeKeyboard();
    PipeKeyboard(const PipeKeyboard&) = delete;
    PipeKeyboard& operator=(const PipeKeyboard&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // One key record and the SYN_REPORT after it; value 1 press, 0 release,
    // 2 the kernel's auto-repeat.
    void key(int code, int value);
    void press(int code) { key(code, 1); }
    void repeat(int code) { key(code, 2); }
    void release(int code) { key(code, 0); }
    // The kernel's SYN_DROPPED: its buffer overflowed, records were lost.
    void dropped();
    // One key record written in two pieces, with `between` run in between
    // (to let the reader see the first piece alone).
    void keyInTwoWrites(int code, int value, const std::function<void()>& between);

    // The records someone else wrote into the pipe since the last call (a
    // virtual keyboard of ours writing to what it takes for /dev/uinput).
    struct Record {
        int type = 0;
        int code = 0;
        int value = 0;
        bool operator==(const Record&) const = default;
    };
    QList<Record> readRecords();

    // The keyboard is unplugged: the pipe is closed and removed.
    void unplug();
    // And plugged in again: the pipe is there and open.
    void plugIn();
    // The pipe is closed and, after `between`, opened again, with no change
    // to the folder.
    void reconnect(const std::function<void()>& between);

private:
    void record(int type, int code, int value);

    QString m_path;
    int m_fd = -1;
};

}  // namespace sayvane::test
