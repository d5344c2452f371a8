#include "app/PieceTranscriber.h"

#include "audio/PauseDetector.h"
#include "audio/RecorderControl.h"
#include "config/Log.h"
#include "core/Clock.h"
#include "transcription/TranscriptSegments.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace sayvane {

struct PieceTranscriber::Run : std::enable_shared_from_this<PieceTranscriber::Run> {
    struct Piece {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::shared_ptr<RequestAbort> abort = std::make_shared<RequestAbort>();
        qint64 sentMs = 0;
        bool answered = false;
        bool failed = false;
        // Ended at the release, its sound sent again with the rest.
        bool dropped = false;
        QString text;
    };

    Run(Clock& c, Config cfg, Send s) : clock(c), config(std::move(cfg)), send(std::move(s)) {}
    ~Run() { abortAll(); }

    void abortAll()
    {
        for (const Piece& piece : pieces)
            piece.abort->abort();
    }
    bool inFlight() const
    {
        return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return !p.answered; });
    }
    bool anyFailed() const
    {
        return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.failed; });
    }
    QString textSoFar() const
    {
        QStringList texts;
        for (const Piece& piece : pieces) {
            if (!piece.answered)
                break;
            if (!piece.dropped)
                texts << piece.text;
        }
        return TranscriptSegments::join(texts);
    }

    void take(std::vector<float> arrived)
    {
        detector.feed(arrived);
        samples.insert(samples.end(), arrived.begin(), arrived.end());
    }

    // A new piece up to `cut`, sent at once.
    void sendPiece(std::size_t cut)
    {
        Piece piece;
        piece.begin = lastCut;
        piece.end = cut;
        piece.sentMs = clock.monotonicMs();
        lastCut = cut;
        const AudioClip clip(std::vector<float>(samples.begin() + std::ptrdiff_t(piece.begin),
                                                samples.begin() + std::ptrdiff_t(piece.end)));
        const TranscriptionRequest request{config.language, promptFor(config.customVocabulary, textSoFar()),
                                           piece.abort};
        const std::size_t index = pieces.size();
        pieces.push_back(piece);
        std::weak_ptr<Run> weak = shared_from_this();
        send(clip, config, request, [weak, index](const EngineControl::Result& result) {
            if (result.partial)
                return;
            if (const auto run = weak.lock())
                run->answered(index, result);
        });
    }

    void answered(std::size_t index, const EngineControl::Result& result)
    {
        if (index >= pieces.size() || pieces[index].answered || pieces[index].abort->isAborted())
            return;
        Piece& piece = pieces[index];
        piece.answered = true;
        piece.failed = result.error.has_value();
        piece.text = result.text;
        const qint64 tookMs = clock.monotonicMs() - piece.sentMs;
        const qint64 lastedMs = qint64(piece.end - piece.begin) / 16;
        if (!piece.failed)
            lastTookMs = tookMs;
        if (piece.failed) {
            Log::log(QStringLiteral("dictation: a piece failed — ") + result.error->localizedDescription());
            stopCutting(QStringLiteral("a piece failed"));
        } else if (tookMs > lastedMs) {
            // The engine is slower than speech here: pieces would only pile up.
            stopCutting(QStringLiteral("the engine is slower than speech"));
        }
        if (!finishing && !piece.failed && onTextSoFar)
            onTextSoFar(textSoFar());
        settle();
    }

    void stopCutting(const QString& why)
    {
        if (stopped)
            return;
        stopped = true;
        Log::log(QStringLiteral("dictation: no more pieces (") + why + QStringLiteral("); the rest goes at the end"));
    }

    // Once finishing: the answer when every request has answered.
    void settle()
    {
        if (!finishing || inFlight() || !done)
            return;
        if (anyFailed()) {
            finishWhole();
            return;
        }
        QStringList texts;
        for (const Piece& piece : pieces)
            if (!piece.dropped)
                texts << piece.text;
        EngineControl::Result result{std::nullopt, TranscriptSegments::join(texts)};
        result.engineMs = restEngineMs;
        complete(result);
    }

    // A piece failed: the recording goes again as one request.
    void finishWhole()
    {
        Log::log(QStringLiteral("dictation: transcribing the whole recording again in one request"));
        abortAll();
        auto self = shared_from_this();
        send(whole, config, TranscriptionRequest::of(config), [self](const EngineControl::Result& result) {
            if (result.partial)
                return;
            self->complete(result);
        });
    }

    void complete(const EngineControl::Result& result)
    {
        auto finished = std::exchange(done, {});
        const auto keep = std::exchange(self, {});
        if (finished)
            finished(result);
    }

    Clock& clock;
    const Config config;
    Send send;
    std::function<void(const QString&)> onTextSoFar;
    PauseDetector detector;
    std::vector<float> samples;
    std::size_t lastCut = 0;
    std::vector<Piece> pieces;
    bool stopped = false;
    // After the release.
    bool finishing = false;
    AudioClip whole;
    EngineControl::Completion done;
    std::optional<qint64> restEngineMs;
    // How long the last piece that answered took.
    std::optional<qint64> lastTookMs;
    // Keeps the run alive while it finishes.
    std::shared_ptr<Run> self;
};

PieceTranscriber::PieceTranscriber(Clock& clock, RecorderControl& recorder, Send send)
    : m_clock(clock), m_recorder(recorder), m_send(std::move(send)), m_timer(clock.createTimer())
{
    m_timer->setCallback([this] { watch(); });
}

PieceTranscriber::~PieceTranscriber() = default;

bool PieceTranscriber::enabledFor(const Config& config)
{
    return config.provider == TranscriptionProvider::local ? config.transcribeWhileSpeaking
                                                           : config.transcribeWhileSpeakingRemote;
}

void PieceTranscriber::begin(const Config& config)
{
    m_timer->stop();
    m_run.reset();
    if (!enabledFor(config))
        return;
    m_run = std::make_shared<Run>(m_clock, config, m_send);
    m_run->onTextSoFar = [this](const QString& text) {
        if (onTextSoFar)
            onTextSoFar(text);
    };
    m_timer->start(kWatchInterval);
}

void PieceTranscriber::cancel()
{
    m_timer->stop();
    m_run.reset();  // ends the requests in flight
}

PieceTranscriber::Handoff PieceTranscriber::release()
{
    m_timer->stop();
    Handoff run = std::exchange(m_run, {});
    if (!run || run->pieces.empty())
        return {};
    run->onTextSoFar = {};
    return run;
}

void PieceTranscriber::watch()
{
    if (!m_run)
        return;
    Run& run = *m_run;
    run.take(m_recorder.samplesSince(run.samples.size()));
    if (run.stopped)
        return;
    const std::optional<std::size_t> cut = run.detector.nextCut(run.lastCut, kMinPieceSamples);
    if (!cut)
        return;
    if (run.inFlight()) {
        // The engine has not finished the last piece: the next would wait.
        run.stopCutting(QStringLiteral("a piece is still in flight"));
        return;
    }
    run.sendPiece(*cut);
}

void PieceTranscriber::finish(const Handoff& run, const AudioClip& whole, EngineControl::Completion done)
{
    Log::log(QStringLiteral("dictation: %1 piece(s) sent while speaking").arg(run->pieces.size()));
    run->finishing = true;
    run->whole = whole;
    run->done = std::move(done);
    run->self = run;
    if (run->anyFailed()) {
        run->finishWhole();
        return;
    }
    // The rest after the last cut; a rest without speech is left out (the
    // engine makes words up out of silence).
    const std::vector<float>& all = whole.samples();
    std::size_t from = std::min(run->lastCut, all.size());
    // A piece still in flight would keep the engine (one request at a time)
    // from the rest. Unless it is expected to answer soon (half the time the
    // last piece took has passed), it is ended (the engine stops a request
    // whose connection closes) and its sound goes with the rest. Ended
    // before any piece answered, the recording is one request, as without
    // pieces.
    if (Run::Piece& last = run->pieces.back(); !last.answered) {
        const qint64 inFlightMs = run->clock.monotonicMs() - last.sentMs;
        if (!run->lastTookMs || inFlightMs < *run->lastTookMs / 2) {
            Log::log(QStringLiteral("dictation: the piece in flight goes again with the rest"));
            last.abort->abort();
            last.answered = true;
            last.dropped = true;
            from = std::min(last.begin, all.size());
        }
    }
    if (all.size() > run->samples.size())
        run->detector.feed(std::span(all).subspan(run->samples.size()));
    if (!run->detector.hasSpeech(from)) {
        run->settle();
        return;
    }
    Run::Piece piece;
    piece.begin = from;
    piece.end = all.size();
    piece.sentMs = run->clock.monotonicMs();
    const std::size_t index = run->pieces.size();
    const TranscriptionRequest request{run->config.language, promptFor(run->config.customVocabulary, run->textSoFar()),
                                       piece.abort};
    run->pieces.push_back(piece);
    run->stopped = true;
    std::weak_ptr<Run> weak = run;
    run->send(AudioClip(std::vector<float>(all.begin() + std::ptrdiff_t(from), all.end())), run->config, request,
              [weak, index](const EngineControl::Result& result) {
                  if (result.partial)
                      return;
                  if (const auto r = weak.lock()) {
                      r->restEngineMs = result.engineMs;
                      r->answered(index, result);
                  }
              });
}

QString PieceTranscriber::promptFor(const QString& customWords, const QString& textSoFar)
{
    QString tail = textSoFar.trimmed();
    if (tail.size() > kPromptChars) {
        tail = tail.right(kPromptChars);
        // Whole words only, where the text has spaces between them.
        const qsizetype space = tail.indexOf(QLatin1Char(' '));
        if (space >= 0 && space + 1 < tail.size())
            tail = tail.mid(space + 1);
    }
    if (customWords.isEmpty())
        return tail;
    if (tail.isEmpty())
        return customWords;
    return customWords + QLatin1Char(' ') + tail;
}

}  // namespace sayvane
