// Fonts of the document router: stored below key\TFont as six element values.
#include "config/TZavConfigNat.h"

#include "text/ini/TFont.h"

namespace {

// Bits summed into the Style value; bold plus underline is stored as 5.
enum FontStyleBits { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// "Win\\Main" with "Size" gives "Win\\Main\\TFont\\Size", and an empty key gives "TFont\\Size".
QString FontKey(const QString &key, const char *value)
{
    const QString font = key.isEmpty() ? QStringLiteral("TFont") : key + QStringLiteral("\\TFont");
    return font + QLatin1Char('\\') + QLatin1String(value);
}

int StyleBits(const QFont &font)
{
    return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
           (font.strikeOut() ? fsStrikeOut : 0);
}

} // namespace

void TZavConfigNat::WriteFont(const QString &key, const TFont &font)
{
    WriteKeyInteger(FontKey(key, "CharSet"), font.Charset);
    WriteString(FontKey(key, "Color"), ColorToString(font.Color));
    WriteString(FontKey(key, "Name"), font.Font.family());
    WriteKeyInteger(FontKey(key, "Pitch"), font.Pitch);
    // The point size is stored rounded, so 9.5 is written as 10.
    WriteKeyInteger(FontKey(key, "Size"), qRound(font.Font.pointSizeF()));
    WriteKeyInteger(FontKey(key, "Style"), StyleBits(font.Font));
}

// Starts from defaultFont or from the built-in values, then lets each stored element override.
// Every read uses the current value as its default, so a missing element keeps it.
void TZavConfigNat::ReadFont(const QString &key, TFont &font, const TFont *defaultFont)
{
    if (defaultFont) {
        font = *defaultFont;
    } else {
        font.Charset = 1;
        font.Color = clBlack;
        font.Font.setFamily(QStringLiteral("Arial"));
        font.Pitch = 0;
        font.Font.setPointSize(8);
        font.Font.setBold(false);
        font.Font.setItalic(false);
        font.Font.setUnderline(false);
        font.Font.setStrikeOut(false);
    }
    font.Charset = ReadKeyInteger(FontKey(key, "CharSet"), font.Charset);
    TColor color = font.Color;
    // Color text that cannot be parsed leaves the previous color in place.
    if (TryStringToColor(ReadString(FontKey(key, "Color"), ColorToString(font.Color)), color))
        font.Color = color;
    font.Font.setFamily(ReadString(FontKey(key, "Name"), font.Font.family()));
    font.Pitch = ReadKeyInteger(FontKey(key, "Pitch"), font.Pitch);
    const int size = ReadKeyInteger(FontKey(key, "Size"), qRound(font.Font.pointSizeF()));
    // A stored size of zero or less is ignored.
    if (size > 0)
        font.Font.setPointSize(size);
    // Each style flag is set from its bit, so a stored 0 clears all four flags.
    const int style = ReadKeyInteger(FontKey(key, "Style"), StyleBits(font.Font));
    font.Font.setBold(style & fsBold);
    font.Font.setItalic(style & fsItalic);
    font.Font.setUnderline(style & fsUnderline);
    font.Font.setStrikeOut(style & fsStrikeOut);
}
