#pragma once
// Lexing shared by the filter expressions and the local SQL statements: both quote
// text with ' or " (a doubled quote stands for itself) and name fields the same way.
#include <QString>
#include <optional>

namespace ExpressionText {

// Reads the quoted text that starts at s[i] (the opening quote); i ends past the closing
// quote. Empty when the text is not closed.
inline std::optional<QString> readQuoted(const QString& s, int& i)
{
    const QChar quote = s[i];
    const int n = s.size();
    QString text;
    ++i;
    while (i < n) {
        if (s[i] == quote) {
            if (i + 1 < n && s[i + 1] == quote) {
                text += quote;
                i += 2;
                continue;
            }
            ++i;
            return text;
        }
        text += s[i++];
    }
    return std::nullopt;
}

// Reads a name of letters, digits and underscores from s[i].
inline QString readWord(const QString& s, int& i)
{
    QString w;
    while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
        w += s[i++];
    return w;
}

} // namespace ExpressionText
