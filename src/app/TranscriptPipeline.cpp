#include "app/TranscriptPipeline.h"

#include "config/Log.h"
#include "core/Clock.h"
#include "transcription/LanguageModelCleanup.h"
#include "transcription/Replacements.h"

#include <cmath>

namespace sayvane {

namespace {

QString lengths(const QString& before, const QString& after)
{
    return QString::number(before.size()) + QStringLiteral(" → ") + QString::number(after.size())
        + QStringLiteral(" chars");
}

}  // namespace

void TranscriptPipeline::process(const QString& text, const Config& config, std::function<void(const Output&)> done)
{
    const qint64 arrivedMs = m_clock.monotonicMs();
    QString replaced = text;
    const QList<ReplacementRule> rules = Replacements::forDictation(config);
    if (!rules.isEmpty()) {
        replaced = Replacements::apply(text, rules);
        Log::log(QStringLiteral("dictation: replacements ") + lengths(text, replaced));
    }
    if (!config.cleanupEnabled || replaced.trimmed().isEmpty()) {
        done(Output{replaced, QString()});
        return;
    }

    const auto budget = std::chrono::milliseconds(std::llround(config.cleanupSeconds * 1000.0))
        - std::chrono::milliseconds(m_clock.monotonicMs() - arrivedMs);
    Clock* clock = &m_clock;
    LanguageModelCleanup::run(
        replaced, config, budget, m_clock,
        [replaced, arrivedMs, clock, done = std::move(done)](const LanguageModelCleanup::Result& result) {
            using Outcome = LanguageModelCleanup::Outcome;
            const QString took =
                QString::asprintf(" in %.1fs", static_cast<double>(clock->monotonicMs() - arrivedMs) / 1000.0);
            if (result.outcome == Outcome::cleaned) {
                Log::log(QStringLiteral("dictation: clean-up ") + lengths(replaced, result.text) + took);
                done(Output{result.text, QString()});
                return;
            }
            Log::log(QStringLiteral("dictation: clean-up not used (") + result.reason + QStringLiteral(")") + took
                     + QStringLiteral(" — ") + QString::number(replaced.size())
                     + QStringLiteral(" chars pasted as spoken"));
            QString note;
            switch (result.outcome) {
            case Outcome::tooSlow:
                note = tr("Clean-up took too long \u2014 pasted as spoken");
                break;
            case Outcome::notConfirmed:
                note = tr("Clean-up service not confirmed in Settings \u2014 pasted as spoken");
                break;
            case Outcome::failed:
            case Outcome::rejected:
                note = tr("Clean-up failed \u2014 pasted as spoken");
                break;
            case Outcome::cleaned:
                break;
            }
            done(Output{replaced, note});
        });
}

}  // namespace sayvane
