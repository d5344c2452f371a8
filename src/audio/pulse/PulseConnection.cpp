#include "audio/pulse/PulseConnection.h"

#include "core/AppInfo.h"

namespace sayvane::pulse {

namespace {

pa_proplist* clientProperties()
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, AppInfo::name().toUtf8().constData());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, AppInfo::applicationId().toUtf8().constData());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "audio-input-microphone");
    return props;
}

struct WaitTimer {
    pa_threaded_mainloop* loop;
    bool expired = false;
};

void onWaitTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data)
{
    auto* timer = static_cast<WaitTimer*>(data);
    timer->expired = true;
    pa_threaded_mainloop_signal(timer->loop, 0);
}

}  // namespace

PulseConnection::PulseConnection(int timeoutMs) : m_timeoutMs(timeoutMs)
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        return;
    pa_proplist* props = clientProperties();
    // The context's name is the application name the server shows.
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop),
                                             AppInfo::name().toUtf8().constData(), props);
    pa_proplist_free(props);
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, &PulseConnection::onContextState, this);
    if (pa_threaded_mainloop_start(m_mainloop) < 0) {
        pa_context_unref(m_context);
        m_context = nullptr;
        return;
    }
    Lock lock(*this);
    // Never start a sound server as a side effect of looking for a device.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_connectError = pa_context_errno(m_context);
        return;
    }
    waitLocked(
        [this] {
            return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) == 0
                || pa_context_get_state(m_context) == PA_CONTEXT_READY;
        },
        m_timeoutMs);
    if (pa_context_get_state(m_context) != PA_CONTEXT_READY)
        m_connectError = pa_context_errno(m_context) ? pa_context_errno(m_context) : int(PA_ERR_TIMEOUT);
}

PulseConnection::~PulseConnection()
{
    if (m_mainloop) {
        if (m_context) {
            pa_threaded_mainloop_lock(m_mainloop);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            pa_threaded_mainloop_unlock(m_mainloop);
        }
        pa_threaded_mainloop_stop(m_mainloop);
        pa_threaded_mainloop_free(m_mainloop);
    }
}

bool PulseConnection::isReady() const
{
    if (!m_context)
        return false;
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

int PulseConnection::lastError() const
{
    if (m_connectError)
        return m_connectError;
    if (!m_context)
        return PA_ERR_INTERNAL;
    Lock lock(*this);
    return pa_context_errno(m_context);
}

QString PulseConnection::lastErrorText() const { return QString::fromUtf8(pa_strerror(lastError())); }

bool PulseConnection::waitLocked(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    WaitTimer timer{m_mainloop};
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_mainloop);
    struct timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC);
    pa_time_event* event = api->time_new(api, &when, &onWaitTimer, &timer);
    while (!done() && !timer.expired)
        pa_threaded_mainloop_wait(m_mainloop);
    api->time_free(event);
    return done();
}

void PulseConnection::onContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<PulseConnection*>(self)->m_mainloop, 0);
}

namespace {

struct Query {
    pa_threaded_mainloop* loop;
    bool done = false;
    std::optional<QString> name = std::nullopt;
    QList<PulseConnection::SourceInfo> sources = {};
};

// The source-info callback of libpulse: collects each source, and wakes the
// waiting caller at the end of the list.
void collectSources(pa_context*, const pa_source_info* info, int eol, void* data)
{
    auto* q = static_cast<Query*>(data);
    if (eol) {
        q->done = true;
        pa_threaded_mainloop_signal(q->loop, 0);
        return;
    }
    if (!info)
        return;
    PulseConnection::SourceInfo s;
    s.name = QString::fromUtf8(info->name);
    s.description = QString::fromUtf8(info->description ? info->description : "");
    s.sampleSpec = info->sample_spec;
    s.channelMap = info->channel_map;
    s.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
    q->sources.append(s);
}

bool runOperation(PulseConnection& c, pa_operation* op, Query& q)
{
    if (!op)
        return false;
    c.waitLocked([&] { return q.done || pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, c.timeoutMs());
    const bool finished = q.done;
    if (!finished)
        pa_operation_cancel(op);
    pa_operation_unref(op);
    return finished;
}

}  // namespace

std::optional<QString> PulseConnection::defaultSourceName()
{
    if (!isReady())
        return std::nullopt;
    Lock lock(*this);
    Query q{m_mainloop};
    auto cb = [](pa_context*, const pa_server_info* info, void* data) {
        auto* q = static_cast<Query*>(data);
        if (info && info->default_source_name && *info->default_source_name)
            q->name = QString::fromUtf8(info->default_source_name);
        q->done = true;
        pa_threaded_mainloop_signal(q->loop, 0);
    };
    if (!runOperation(*this, pa_context_get_server_info(m_context, cb, &q), q))
        return std::nullopt;
    return q.name;
}

std::optional<PulseConnection::SourceInfo> PulseConnection::sourceInfo(const QString& name)
{
    if (!isReady())
        return std::nullopt;
    Lock lock(*this);
    Query q{m_mainloop};
    const QByteArray utf8 = name.toUtf8();
    if (!runOperation(*this, pa_context_get_source_info_by_name(m_context, utf8.constData(), &collectSources, &q), q)
        || q.sources.isEmpty())
        return std::nullopt;
    return q.sources.first();
}

QList<PulseConnection::SourceInfo> PulseConnection::sourceInfos()
{
    if (!isReady())
        return {};
    Lock lock(*this);
    Query q{m_mainloop};
    if (!runOperation(*this, pa_context_get_source_info_list(m_context, &collectSources, &q), q))
        return {};
    return q.sources;
}

}  // namespace sayvane::pulse
