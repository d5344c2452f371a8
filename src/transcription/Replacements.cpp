#include "transcription/Replacements.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace sayvane::Replacements {

namespace {

// A script whose words are not separated by spaces: its characters need no
// word boundary around a phrase.
bool unspacedScript(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

bool wordCharacter(char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_'; }

// The phrase as a pattern: its words (case-insensitive through the whole
// expression) separated by any white space, bounded as a whole word where
// its first and last characters belong to a spaced script.
QString patternOf(const QString& spoken)
{
    const QStringList words = spoken.normalized(QString::NormalizationForm_C)
                                  .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    QStringList escaped;
    for (const QString& word : words)
        escaped << QRegularExpression::escape(word);
    QString pattern = escaped.join(QStringLiteral("\\s+"));
    const QList<uint> first = words.first().toUcs4();
    const QList<uint> last = words.last().toUcs4();
    const auto bounded = [](char32_t c) { return wordCharacter(c) && !unspacedScript(c); };
    if (bounded(first.first()))
        pattern.prepend(QStringLiteral("(?<![\\p{L}\\p{M}\\p{N}_])"));
    if (bounded(last.last()))
        pattern.append(QStringLiteral("(?![\\p{L}\\p{M}\\p{N}_])"));
    return pattern;
}

// Written text made only of punctuation that closes what comes before it
// (no opening bracket or quote, no dash) and white space, with at least one
// mark or line break.
bool isMark(const QString& written)
{
    bool punctuation = false;
    for (const QChar c : written) {
        const QChar::Category category = c.category();
        if (category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote
            || category == QChar::Punctuation_Dash)
            return false;
        if (c.isPunct())
            punctuation = true;
        else if (!c.isSpace())
            return false;
    }
    return punctuation || written.contains(QLatin1Char('\n'));
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

}  // namespace

// Words that are as often plain words ("a period of time") are left out.
const QList<ReplacementRule>& spokenPunctuation()
{
    static const QList<ReplacementRule> rules = [] {
        const QString en = QStringLiteral("en");
        return QList<ReplacementRule>{
            {QStringLiteral("comma"), QStringLiteral(","), en},
            {QStringLiteral("full stop"), QStringLiteral("."), en},
            {QStringLiteral("question mark"), QStringLiteral("?"), en},
            {QStringLiteral("exclamation mark"), QStringLiteral("!"), en},
            {QStringLiteral("exclamation point"), QStringLiteral("!"), en},
            {QStringLiteral("semicolon"), QStringLiteral(";"), en},
            {QStringLiteral("new line"), QStringLiteral("\n"), en},
            {QStringLiteral("new paragraph"), QStringLiteral("\n\n"), en},
        };
    }();
    return rules;
}

QList<ReplacementRule> forDictation(const Config& config)
{
    QList<ReplacementRule> rules;
    for (const ReplacementRule& rule : config.replacements)
        if (rule.language.isEmpty() || rule.language.compare(config.language, Qt::CaseInsensitive) == 0)
            rules.append(rule);
    if (config.spokenPunctuation
        && (config.language == QLatin1String("en") || config.language == QLatin1String("auto")))
        rules.append(spokenPunctuation());
    return rules;
}

QString apply(const QString& text, const QList<ReplacementRule>& rules)
{
    // Longest phrase first, so that it is tried first where several start at
    // one place; among equals, the earlier rule.
    QList<qsizetype> order;
    QStringList patterns;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        patterns.append(patternOf(rules[i].spoken));
        if (!patterns.last().isEmpty())
            order.append(i);
    }
    if (order.isEmpty() || text.isEmpty())
        return text;
    std::stable_sort(order.begin(), order.end(), [&rules](qsizetype a, qsizetype b) {
        return rules[a].spoken.simplified().size() > rules[b].spoken.simplified().size();
    });
    QStringList alternatives;
    for (const qsizetype i : order)
        alternatives << QLatin1Char('(') + patterns[i] + QLatin1Char(')');
    const QRegularExpression expression(alternatives.join(QLatin1Char('|')),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid())
        return text;

    const QString source = text.normalized(QString::NormalizationForm_C);
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(source);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() < at)
            continue;  // inside what the previous mark took after it
        int group = 1;
        while (group <= match.lastCapturedIndex() && match.capturedStart(group) < 0)
            ++group;
        const QString& written = rules[order[group - 1]].written;
        out += QStringView(source).mid(at, match.capturedStart() - at);
        qsizetype next = match.capturedEnd();
        if (isMark(written)) {
            while (!out.isEmpty() && (out.back().isSpace() || out.back() == QLatin1Char(',')))
                out.chop(1);
            if (next < source.size() && (source[next] == QLatin1Char(',') || source[next] == QLatin1Char('.')))
                ++next;
        }
        // A word written as nothing takes one space next to it along.
        if (written.isEmpty()) {
            if (next < source.size() && isBlank(source[next]))
                ++next;
            else if (!out.isEmpty() && isBlank(out.back()))
                out.chop(1);
        }
        if (written.startsWith(QLatin1Char('\n')))
            while (!out.isEmpty() && isBlank(out.back()))
                out.chop(1);
        if (written.endsWith(QLatin1Char('\n')))
            while (next < source.size() && isBlank(source[next]))
                ++next;
        out += written;
        at = next;
    }
    out += QStringView(source).mid(at);
    return out;
}

}  // namespace sayvane::Replacements
