// The engine's English sentences, taken apart by their pattern and put together again in the user's language.
#include "app/UserMessages.h"

#include "app/U_MainDlgTexts.h"
#include "lang/C_TextStorage.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct Pattern {
    QString english; // the built-in text, with %1, %2... where names and details go
    QRegularExpression match; // the whole sentence, each %n captured
    QList<int> order; // the n of each capture, in order of appearance
};

// How this works: each pattern becomes an expression that matches a whole sentence, its %n parts captured.
// Patterns are tried most literal first, so "The picture cannot be read: its bitmap header is damaged." is
// taken as itself, not as "The picture cannot be read: %1." with a detail.
const QList<Pattern>& Patterns()
{
    static const QList<Pattern> patterns = [] {
        static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
        QList<Pattern> list;
        const QStringList& texts = MainDlgBuiltInTexts();
        // A text without a placeholder stands for itself only: a country name among them does no harm.
        for (qsizetype i = kFirstMessageText; i < texts.size(); ++i) {
            Pattern pattern;
            pattern.english = texts[i];
            QString expression = QStringLiteral("^");
            qsizetype at = 0;
            for (auto it = placeholder.globalMatch(pattern.english); it.hasNext();) {
                const QRegularExpressionMatch found = it.next();
                expression += QRegularExpression::escape(pattern.english.mid(at, found.capturedStart() - at));
                expression += QStringLiteral("(.*)");
                pattern.order << found.captured(1).toInt();
                at = found.capturedEnd();
            }
            expression += QRegularExpression::escape(pattern.english.mid(at)) + QStringLiteral("$");
            pattern.match = QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption);
            list << pattern;
        }
        const auto literal = [](const Pattern& p) { return p.english.size() - 2 * p.order.size(); };
        std::stable_sort(list.begin(), list.end(), [&](const Pattern& a, const Pattern& b) {
            if (a.order.isEmpty() != b.order.isEmpty())
                return a.order.isEmpty();
            return literal(a) > literal(b);
        });
        return list;
    }();
    return patterns;
}

// `pattern` with each %n replaced by details[n - 1], in one pass: a detail holding "%1" stays as it is.
QString FillIn(const QString& pattern, const QStringList& details)
{
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            const int n = pattern[i + 1].digitValue();
            if (n >= 1 && n <= details.size()) {
                result += details[n - 1];
                ++i;
                continue;
            }
        }
        result += pattern[i];
    }
    return result;
}

QString Translate(const TTextStorage& texts, const QString& english, int depth)
{
    for (const Pattern& pattern : Patterns()) {
        const QRegularExpressionMatch found = pattern.match.match(english);
        if (!found.hasMatch())
            continue;
        QStringList details;
        for (qsizetype n = 1; n <= pattern.order.size(); ++n) {
            const qsizetype capture = pattern.order.indexOf(int(n)) + 1;
            const QString detail = capture > 0 ? found.captured(int(capture)) : QString();
            details << (depth < 2 ? Translate(texts, detail, depth + 1) : detail);
        }
        return FillIn(texts.Translate(pattern.english), details);
    }
    return english;
}

} // namespace

QString TranslateMessage(const TTextStorage* texts, const QString& english)
{
    return texts ? Translate(*texts, english, 0) : english;
}
