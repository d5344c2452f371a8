#pragma once

#include "system/ChordSender.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <chrono>

namespace sayvane {
class Clock;
}

namespace sayvane::uinput {

// The chord through a virtual keyboard of the kernel's own (/dev/uinput),
// which every desktop takes as a real keyboard: it works wherever that node
// may be written (the `input` group, or a udev rule). It sends key codes,
// not key symbols, so on a layout whose V is elsewhere than on QWERTY the
// chord names another key.
//
// The device is made once the event loop runs (not for `sayvane --check`)
// and kept; the desktop needs a moment to pick a new keyboard up, so it is
// ready a little later. A named pipe in place of the node takes the events
// without the device set-up: how tests read what would be sent.
class UinputChordSender final : public QObject, public ChordSender {
    Q_DECLARE_TR_FUNCTIONS(UinputChordSender)

public:
    static constexpr std::chrono::milliseconds kSettleTime{500};

    explicit UinputChordSender(QString path, Clock& clock, QObject* parent = nullptr);
    ~UinputChordSender() override;

    // /dev/uinput, or $SAYVANE_UINPUT_NODE.
    static QString defaultPath();
    static bool isWritable(const QString& path);

    BackendInfo backendInfo() const override;
    bool ready() const override { return m_fd >= 0 && m_settled; }
    void send(InputInjector::Chord chord, Done done) override;
    QString notReadyReason() const override;

    // Makes the device now (done by itself once the event loop runs).
    bool create();

private:
    QString m_path;
    Clock& m_clock;
    int m_fd = -1;
    bool m_isDevice = false;
    bool m_settled = false;
    QString m_reason;
};

}  // namespace sayvane::uinput
