#include "transcription/TranscriptCleaner.h"

#include <QRegularExpression>
#include <QSet>

namespace sayvane::TranscriptCleaner {

namespace {

// Unicode-aware: \s is any Unicode white space, (?i) folds Unicode case.
QRegularExpression pattern(const char* text)
{
    return QRegularExpression(QString::fromUtf8(text), QRegularExpression::UseUnicodePropertiesOption);
}

// Phrases speech models put out for silence or noise, lower case, without
// surrounding punctuation, compared in composed (NFC) form.
const QSet<QString>& hallucinations()
{
    static const QSet<QString> set = [] {
        const char* const entries[] = {
            "you",
            "thank you",
            "thank you very much",
            "thanks",
            "thanks for watching",
            "thank you for watching",
            "thanks for listening",
            "please subscribe",
            "see you in the next video",
            "bye",
            "terima kasih kerana menonton",
            "terima kasih sudah menonton",
            "terima kasih",
            "ご視聴ありがとうございました",
            "お疲れ様でした",
            "字幕由amara.org社区提供",
            "请不吝点赞 订阅 转发 打赏支持明镜与点点栏目",
            "谢谢观看",
            "subtitles by the amara.org community",
            "sottotitoli creati dalla comunità amara.org",
            "sous-titres réalisés par la communauté d'amara.org",
            "gracias por ver",
            "obrigado por assistir",
            "vielen dank für's zuschauen",
            "продолжение следует",
            "시청해주셔서 감사합니다",
        };
        QSet<QString> s;
        for (const char* entry : entries)
            s.insert(QString::fromUtf8(entry).normalized(QString::NormalizationForm_C));
        return s;
    }();
    return set;
}

bool isPunctuationOrSpace(QChar c) { return c.isPunct() || c.isSpace(); }

// Lower case, then punctuation and white space trimmed from both ends.
QString comparisonKey(const QString& text)
{
    const QString lower = text.toLower();
    qsizetype start = 0;
    qsizetype end = lower.size();
    while (start < end && isPunctuationOrSpace(lower.at(start)))
        ++start;
    while (end > start && isPunctuationOrSpace(lower.at(end - 1)))
        --end;
    return lower.mid(start, end - start).normalized(QString::NormalizationForm_C);
}

// The hesitation sounds, as one alternation shared by the filler patterns.
// The look-ahead, case-sensitive inside the otherwise caseless patterns,
// leaves out a word written all in capitals.
#define FILLER "(?-i:(?![A-Z]+(?![A-Za-z])))(?:u+m+|u+h+|e+r+m+|e+r+|h+m+m*)"

// Languages whose dictations may hold the English hesitation sounds.
bool fillersApply(const QString& language)
{
    return language == QLatin1String("en") || language == QLatin1String("auto");
}

}  // namespace

QString cleanTranscript(const QString& text, bool silenceLikely)
{
    static const QRegularExpression annotations[] = {
        pattern(R"(\[[^\]]*\])"),
        pattern(R"(\([^)]*\))"),
        pattern(R"(\*[^*]*\*)"),
    };
    static const QRegularExpression whiteSpace = pattern(R"(\s+)");

    QString result = text;
    for (const QRegularExpression& annotation : annotations)
        result.replace(annotation, QString());
    result.replace(whiteSpace, QStringLiteral(" "));
    result = result.trimmed();

    if (silenceLikely && hallucinations().contains(comparisonKey(result)))
        return QString();
    return result;
}

QString removeFillerWords(const QString& text, const QString& language)
{
    if (!fillersApply(language))
        return text;

    // \z rather than $: "$" would also match before a final line feed.
    struct Step {
        QRegularExpression regex;
        QString replacement;
    };
    static const Step steps[] = {
        {pattern("(?i),\\s*" FILLER "\\s*,"), QStringLiteral(" ")},
        {pattern("(?i),\\s*" FILLER "\\s*([.!?])"), QStringLiteral("\\1")},
        {pattern("(?i)(\\A|[\\s,])" FILLER "([,.!?]|\\s|\\z)"), QStringLiteral("\\1\\2")},
        {pattern("\\s{2,}"), QStringLiteral(" ")},
        {pattern("\\s+([,.!?])"), QStringLiteral("\\1")},
        {pattern("\\A[,.\\s]+"), QString()},
        {pattern(",\\s*,"), QStringLiteral(",")},
    };

    QString result = text;
    for (const Step& step : steps)
        result.replace(step.regex, step.replacement);

    if (!result.isEmpty()) {
        const char32_t first = result.at(0).isHighSurrogate() && result.size() > 1
            ? QChar::surrogateToUcs4(result.at(0), result.at(1))
            : result.at(0).unicode();
        if (QChar::isLower(first)) {
            const qsizetype width = QChar::requiresSurrogates(first) ? 2 : 1;
            result.replace(0, width, result.left(width).toUpper());
        }
    }

    qsizetype start = 0;
    qsizetype end = result.size();
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && isBlank(result.at(start)))
        ++start;
    while (end > start && isBlank(result.at(end - 1)))
        --end;
    return result.mid(start, end - start);
}

#undef FILLER

}  // namespace sayvane::TranscriptCleaner
