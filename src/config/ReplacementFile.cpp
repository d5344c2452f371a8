#include "config/ReplacementFile.h"

#include <QRegularExpression>

namespace sayvane {

namespace {

const QString kArrow = QStringLiteral("=>");

QString unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

bool isLanguageCode(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}(-[A-Za-z0-9]{2,8})?$"));
    return pattern.match(code).hasMatch();
}

}  // namespace

ReplacementFile::Parsed ReplacementFile::parse(const QString& text)
{
    Parsed parsed;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QString line = lines[index];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const auto problem = [&parsed, index](const QString& what) {
            parsed.problems.append(tr("Line %1: %2").arg(index + 1).arg(what));
        };
        QString rest = trimmed;
        QString language;
        if (rest.startsWith(QLatin1Char('['))) {
            const qsizetype close = rest.indexOf(QLatin1Char(']'));
            language = close < 0 ? rest.mid(1) : rest.mid(1, close - 1).trimmed();
            if (close < 0 || !isLanguageCode(language)) {
                problem(tr("\u201C%1\u201D is not a language code such as [de].").arg(language.left(20)));
                continue;
            }
            rest = rest.mid(close + 1);
        }
        const qsizetype arrow = rest.indexOf(kArrow);
        if (arrow < 0) {
            problem(tr("\u201C=>\u201D is missing between what is said and what is written."));
            continue;
        }
        const QString spoken = rest.left(arrow).trimmed();
        if (spoken.isEmpty()) {
            problem(tr("nothing is said before \u201C=>\u201D."));
            continue;
        }
        parsed.rules.append(ReplacementRule{spoken, unescaped(rest.mid(arrow + kArrow.size()).trimmed()), language});
    }
    return parsed;
}

QString ReplacementFile::format(const QList<ReplacementRule>& rules)
{
    QString out = QStringLiteral("# Sayvane replacements: spoken => written\n");
    for (const ReplacementRule& rule : rules) {
        if (!rule.language.isEmpty())
            out += QLatin1Char('[') + rule.language + QStringLiteral("] ");
        out += rule.spoken.simplified() + QStringLiteral(" => ") + escaped(rule.written) + QLatin1Char('\n');
    }
    return out;
}

}  // namespace sayvane
