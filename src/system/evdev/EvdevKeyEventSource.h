#pragma once

#include "system/KeyEventSource.h"
#include "system/evdev/EvdevDevice.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

namespace sayvane::evdev {

// Listens to every keyboard (and every mouse with a middle or side button)
// under the input folder (/dev/input) at once,
// the way a Wayland session lets no client listen: each device node is
// opened read-only and never grabbed, and read through a socket notifier on
// the thread that opened the source. Keyboards plugged in later are picked
// up through a watch on the folder, and one that goes away is dropped (its
// keys count as released).
//
// A key counts as down while any keyboard holds it: its press is delivered
// when the first keyboard presses it (a press on a second keyboard, and the
// kernel's auto-repeat, come as repeats), its release when the last one lets
// go.
class EvdevKeyEventSource final : public KeyEventSource {
public:
    explicit EvdevKeyEventSource(QString folder = EvdevDevice::inputFolder());
    ~EvdevKeyEventSource() override;

    BackendInfo backendInfo() const override { return {QStringLiteral("evdev"), {}}; }

    // Opens every keyboard there is; false when none can be read.
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    // The folder is watched and every keyboard that can be read is open.
    bool isHealthy() override;
    // Watches the folder again and opens the keyboards that are not open.
    bool reenable() override;

    // Notes the buttons of the bindings: only those of a mouse are reported.
    // Nothing is grabbed: every key still reaches the focused window.
    QList<KeyBinding> grab(const QList<KeyBinding>& bindings) override;

    // The keyboards (and mice with buttons beyond the usual three) being
    // read, by path.
    QStringList keyboards() const;

private:
    struct LaterDelete {
        void operator()(QSocketNotifier* notifier) const;
    };
    struct Reader {
        std::unique_ptr<EvdevDevice> device;
        std::unique_ptr<QSocketNotifier, LaterDelete> notifier;
    };

    void watch();
    void rescan();
    void readFrom(const QString& path);
    void drop(const QString& path);
    void keyChanged(int code, EvdevDevice::Change change);

    QString m_folder;
    bool m_open = false;
    std::unique_ptr<QFileSystemWatcher> m_watch;
    std::map<QString, Reader> m_readers;
    // How many keyboards hold each key down.
    std::array<int, EvdevDevice::kKeyCount> m_holders{};
    QList<int> m_buttons;
};

}  // namespace sayvane::evdev
