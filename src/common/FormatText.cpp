/*
 * Builds the result in one left-to-right pass over the pattern, so text taken from values is never
 * scanned again.
 */
#include "common/FormatText.h"

QString FormatText(const QString &pattern, const QStringList &values)
{
    QString result;
    result.reserve(pattern.size() + 32);
    qsizetype next = 0;
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pattern.at(i);
        // A "%" at the very end, or one before another letter, or a placeholder left without a
        // value, is copied as it stands: "%x" stays "%x".
        if (c != QLatin1Char('%') || i + 1 >= size) {
            result += c;
            continue;
        }
        const QChar kind = pattern.at(i + 1);
        if (kind == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
        } else if ((kind == QLatin1Char('s') || kind == QLatin1Char('d')) && next < values.size()) {
            result += values.at(next++);
            ++i;
        } else {
            result += c;
        }
    }
    return result;
}
