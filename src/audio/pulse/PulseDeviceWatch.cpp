#include "audio/pulse/PulseDeviceWatch.h"

#include "core/AppInfo.h"

namespace sayvane::pulse {

namespace {
constexpr pa_usec_t kReconnectDelay = 1000 * PA_USEC_PER_MSEC;
}

PulseDeviceWatch::PulseDeviceWatch(std::function<void()> onChanged) : m_onChanged(std::move(onChanged))
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        return;
    if (pa_threaded_mainloop_start(m_mainloop) < 0) {
        pa_threaded_mainloop_free(m_mainloop);
        m_mainloop = nullptr;
        return;
    }
    // Take the first reading before returning, so that every change made
    // after the watch exists is reported.
    pa_threaded_mainloop_lock(m_mainloop);
    connect();
    bool expired = false;
    struct Timer {
        pa_threaded_mainloop* loop;
        bool* expired;
    } timer{m_mainloop, &expired};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, 2000 * PA_USEC_PER_MSEC);
    pa_time_event* deadline = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
            auto* t = static_cast<Timer*>(data);
            *t->expired = true;
            pa_threaded_mainloop_signal(t->loop, 0);
        },
        &timer);
    while (!m_haveBaseline && !expired)
        pa_threaded_mainloop_wait(m_mainloop);
    api->time_free(deadline);
    pa_threaded_mainloop_unlock(m_mainloop);
}

PulseDeviceWatch::~PulseDeviceWatch()
{
    if (!m_mainloop)
        return;
    pa_threaded_mainloop_lock(m_mainloop);
    m_onChanged = {};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    if (m_reconnect)
        api->time_free(m_reconnect);
    m_reconnect = nullptr;
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_mainloop);
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

// Loop thread (or the constructor, before the thread runs).
void PulseDeviceWatch::connect()
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, AppInfo::name().toUtf8().constData());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, AppInfo::applicationId().toUtf8().constData());
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop),
                                             AppInfo::name().toUtf8().constData(), props);
    pa_proplist_free(props);
    if (!m_context) {
        update(std::nullopt);
        scheduleReconnect();
        return;
    }
    pa_context_set_state_callback(m_context, &PulseDeviceWatch::onContextState, this);
    pa_context_set_subscribe_callback(m_context, &PulseDeviceWatch::onSubscription, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_unref(m_context);
        m_context = nullptr;
        update(std::nullopt);
        scheduleReconnect();
    }
}

void PulseDeviceWatch::scheduleReconnect()
{
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, kReconnectDelay);
    if (m_reconnect)
        api->time_restart(m_reconnect, &when);
    else
        m_reconnect = api->time_new(api, &when, &PulseDeviceWatch::onReconnectTimer, this);
}

void PulseDeviceWatch::onReconnectTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self)
{
    auto* w = static_cast<PulseDeviceWatch*>(self);
    api->time_free(event);
    w->m_reconnect = nullptr;
    if (w->m_context) {
        pa_context_unref(w->m_context);
        w->m_context = nullptr;
    }
    w->connect();
}

void PulseDeviceWatch::onContextState(pa_context* context, void* self)
{
    auto* w = static_cast<PulseDeviceWatch*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE);
        if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
            pa_operation_unref(op);
        w->queryDefault();
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // The context is released by the reconnect timer, outside its own callback.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        w->update(std::nullopt);
        w->scheduleReconnect();
        break;
    default:
        break;
    }
}

void PulseDeviceWatch::onSubscription(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self)
{
    static_cast<PulseDeviceWatch*>(self)->queryDefault();
}

void PulseDeviceWatch::queryDefault()
{
    if (pa_operation* op = pa_context_get_server_info(m_context, &PulseDeviceWatch::onServerInfo, this))
        pa_operation_unref(op);
}

void PulseDeviceWatch::onServerInfo(pa_context*, const pa_server_info* info, void* self)
{
    std::optional<QString> name;
    if (info && info->default_source_name && *info->default_source_name)
        name = QString::fromUtf8(info->default_source_name);
    static_cast<PulseDeviceWatch*>(self)->update(name);
}

void PulseDeviceWatch::update(const std::optional<QString>& defaultSource)
{
    if (!m_haveBaseline) {
        m_haveBaseline = true;
        m_default = defaultSource;
        pa_threaded_mainloop_signal(m_mainloop, 0);
        return;
    }
    if (m_default == defaultSource)
        return;
    m_default = defaultSource;
    if (m_onChanged)
        m_onChanged();
}

}  // namespace sayvane::pulse
