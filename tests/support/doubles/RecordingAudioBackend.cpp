#include "support/doubles/RecordingAudioBackend.h"

namespace sayvane {

struct RecordingAudioBackend::State {
    mutable std::recursive_mutex mutex;
    std::optional<Device> device;
    std::optional<Error> startError;
    QStringList calls;
    // The running capture: its handlers, and a number telling captures apart.
    CaptureSession::BufferHandler onBuffer;
    CaptureSession::LostHandler onLost;
    int running = 0;
    int lost = 0;  // the capture whose device is gone
    int nextSession = 1;
    std::uint64_t delivered = 0;
    std::uint64_t inFlight = 0;
    struct Watcher {
        int id;
        std::function<void()> onChanged;
    };
    std::vector<Watcher> watchers;
    int nextWatcher = 1;
};

namespace {

class RecordingSession : public CaptureSession {
public:
    explicit RecordingSession(std::shared_ptr<RecordingAudioBackend::State> state)
        : m_state(std::move(state)), m_id(m_state->nextSession++)
    {}
    ~RecordingSession() override { stop(); }

    InputFormat inputFormat() override
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->device)
            return {};
        m_source = m_state->device->id;
        return m_state->device->format;
    }
    QString sourceId() const override { return m_source; }

    std::optional<Error> start(const InputFormat& format, std::uint32_t framesPerBuffer, BufferHandler onBuffer,
                               LostHandler onLost) override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->calls << QStringLiteral("start %1 %2 %3 %4")
                              .arg(m_source)
                              .arg(format.sampleRate)
                              .arg(format.channels)
                              .arg(framesPerBuffer);
        if (m_state->startError)
            return m_state->startError;
        m_state->onBuffer = std::move(onBuffer);
        m_state->onLost = std::move(onLost);
        m_state->running = m_id;
        m_state->delivered = 0;
        m_state->inFlight = 0;
        return std::nullopt;
    }

    std::optional<std::uint64_t> capturedFrames() override
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running != m_id)
            return std::nullopt;
        return m_state->delivered + m_state->inFlight;
    }

    bool isLost() override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->running != m_id || m_state->lost == m_id;
    }

    void stop() override
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->running != m_id)
            return;
        m_state->calls << QStringLiteral("stop");
        m_state->running = 0;
        m_state->onBuffer = {};
        m_state->onLost = {};
    }

private:
    std::shared_ptr<RecordingAudioBackend::State> m_state;
    int m_id;
    QString m_source;
};

class RecordingWatch : public DeviceWatch {
public:
    RecordingWatch(std::shared_ptr<RecordingAudioBackend::State> state, int id) : m_state(std::move(state)), m_id(id) {}
    ~RecordingWatch() override
    {
        std::lock_guard lock(m_state->mutex);
        std::erase_if(m_state->watchers, [this](const auto& w) { return w.id == m_id; });
        m_state->calls << QStringLiteral("unwatch");
    }

private:
    std::shared_ptr<RecordingAudioBackend::State> m_state;
    int m_id;
};

}  // namespace

RecordingAudioBackend::RecordingAudioBackend() : m_state(std::make_shared<State>()) {}
RecordingAudioBackend::~RecordingAudioBackend() = default;

void RecordingAudioBackend::setDefaultDevice(std::optional<Device> device)
{
    std::lock_guard lock(m_state->mutex);
    const std::optional<QString> before = m_state->device ? std::optional(m_state->device->id) : std::nullopt;
    m_state->device = std::move(device);
    const std::optional<QString> after = m_state->device ? std::optional(m_state->device->id) : std::nullopt;
    if (before == after)
        return;
    for (const auto& watcher : m_state->watchers)
        watcher.onChanged();
}

void RecordingAudioBackend::setStartError(std::optional<Error> error)
{
    std::lock_guard lock(m_state->mutex);
    m_state->startError = std::move(error);
}

bool RecordingAudioBackend::deliver(const InputBuffer& buffer)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->running || !m_state->onBuffer)
        return false;
    m_state->delivered += buffer.frames;
    m_state->inFlight -= std::min<std::uint64_t>(m_state->inFlight, buffer.frames);
    m_state->onBuffer(buffer);
    return true;
}

bool RecordingAudioBackend::loseDevice()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->running || !m_state->onLost)
        return false;
    m_state->lost = m_state->running;
    m_state->onLost();
    return true;
}

void RecordingAudioBackend::setFramesInFlight(std::uint64_t frames)
{
    std::lock_guard lock(m_state->mutex);
    m_state->inFlight = frames;
}

bool RecordingAudioBackend::isCapturing() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->running != 0;
}

QStringList RecordingAudioBackend::calls() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->calls;
}

void RecordingAudioBackend::clearCalls()
{
    std::lock_guard lock(m_state->mutex);
    m_state->calls.clear();
}

std::unique_ptr<CaptureSession> RecordingAudioBackend::createSession()
{
    std::lock_guard lock(m_state->mutex);
    m_state->calls << QStringLiteral("createSession");
    return std::make_unique<RecordingSession>(m_state);
}

std::optional<QString> RecordingAudioBackend::defaultSourceId()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->device ? std::optional(m_state->device->id) : std::nullopt;
}

std::optional<QString> RecordingAudioBackend::defaultInputDeviceName()
{
    std::lock_guard lock(m_state->mutex);
    return m_state->device ? std::optional(m_state->device->name) : std::nullopt;
}

std::unique_ptr<DeviceWatch> RecordingAudioBackend::watchDefaultInput(std::function<void()> onChanged)
{
    std::lock_guard lock(m_state->mutex);
    const int id = m_state->nextWatcher++;
    m_state->watchers.push_back({id, std::move(onChanged)});
    m_state->calls << QStringLiteral("watch");
    return std::make_unique<RecordingWatch>(m_state, id);
}

}  // namespace sayvane
