/*
 * Cuts a stream of output bytes at backspaces, carriage returns and line feeds, and turns each
 * finished piece that looks like a progress line into a step. Bytes after the last separator wait
 * in m_pending, so one parser must receive the output of one run in order.
 */
#include "platform/archive/SevenZipProgress.h"

#include <QRegularExpression>

namespace {

bool isSeparator(char c)
{
    return c == '\b' || c == '\r' || c == '\n';
}

}  // namespace

std::vector<SevenZipProgressStep> SevenZipProgressParser::feed(const QByteArray& bytes)
{
    // "<percent>%", then optionally the file count, the operation sign and the name.
    static const QRegularExpression step(
        QStringLiteral(R"(^\s*(\d{1,3})%(?:\s+\d+)?(?:\s+[+\-=TUR.]\s)?\s*(.*?)\s*$)"));

    std::vector<SevenZipProgressStep> steps;
    m_pending += bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (!isSeparator(m_pending[i]))
            continue;
        // Decoded only once the piece is complete. The separators are ASCII and cannot occur
        // inside a multi-byte UTF-8 character, so a name split between two calls is still read
        // whole.
        const QString piece = QString::fromUtf8(m_pending.mid(start, i - start));
        start = i + 1;
        const auto m = step.match(piece);
        // A run of backspaces yields empty pieces, which end here.
        if (!m.hasMatch())
            continue;
        const int percent = m.captured(1).toInt();
        if (percent > 100)
            continue;
        steps.push_back({percent, m.captured(2)});
    }
    m_pending.remove(0, start);
    return steps;
}
