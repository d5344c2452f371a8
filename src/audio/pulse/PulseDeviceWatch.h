#pragma once

#include "audio/AudioBackend.h"

#include <pulse/pulseaudio.h>

#include <functional>
#include <optional>

namespace sayvane::pulse {

// Follows the server's default source through libpulse's subscription
// (server and source events) and reports when its name really changed,
// counting "no server" as no default source. The connection is made again
// every second while the server cannot be reached. Everything runs on the
// watch's own loop thread; nothing here waits for the caller's thread.
class PulseDeviceWatch : public DeviceWatch {
public:
    explicit PulseDeviceWatch(std::function<void()> onChanged);
    ~PulseDeviceWatch() override;

private:
    void connect();
    void scheduleReconnect();
    void queryDefault();
    void update(const std::optional<QString>& defaultSource);

    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when, void* self);

    std::function<void()> m_onChanged;
    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_reconnect = nullptr;
    bool m_haveBaseline = false;
    std::optional<QString> m_default;
};

}  // namespace sayvane::pulse
