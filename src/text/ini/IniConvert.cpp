/*
 * Reads and writes INI integers. TryStrToInt scans the text once, building the magnitude in 64
 * bits against a limit set by sign and base. IntToHex prints the value's unsigned bit pattern.
 */
#include "text/ini/IniConvert.h"

bool TryStrToInt(QStringView text, qint32 &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Nothing left after the prefixes, as in "-" or "0x", is no number.
    if (i >= n)
        return false;
    // A negative decimal may reach 2147483648, so "-2147483648" reads as the lowest int.
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
        // Checked after every digit, so the magnitude never grows far past 32 bits.
        if (magnitude > limit)
            return false;
    }
    const auto bits = static_cast<quint32>(magnitude);
    // Negated in unsigned arithmetic: "-$1" becomes 0xFFFFFFFF, which is -1.
    value = static_cast<qint32>(negative ? 0u - bits : bits);
    return true;
}

QString IntToHex(qint32 value, int digits)
{
    return QStringLiteral("%1").arg(static_cast<quint32>(value), digits, 16, QLatin1Char('0')).toUpper();
}
