/*
 * Converts between TFont and the nine comma-text fields named by FieldIndex. SetFont writes every
 * field, and ApplyTo reads them back into an existing font.
 */
#include "text/ini/TCSIFont.h"

#include "text/ini/IniConvert.h"

void TCSIFont::SetFont(const TFont &font)
{
    SetField(Name, font.Font.family());
    SetIntegerField(Size, font.Font.pointSize());
    SetBoolField(Bold, font.Font.bold());
    SetBoolField(Italic, font.Font.italic());
    SetBoolField(Underline, font.Font.underline());
    SetBoolField(StrikeOut, font.Font.strikeOut());
    // A colour is stored as its name or as "$" and hex digits, via ColorToString.
    SetField(Color, ColorToString(font.Color));
    SetIntegerField(Charset, font.Charset);
    SetIntegerField(Pitch, font.Pitch);
}

void TCSIFont::ApplyTo(TFont &font) const
{
    if (!Field(Name).isEmpty())
        font.Font.setFamily(Field(Name));
    // A malformed or non-positive size keeps the font's current point size.
    const qint32 size = IntegerField(Size, font.Font.pointSize());
    if (size > 0)
        font.Font.setPointSize(size);
    font.Font.setBold(BoolField(Bold));
    font.Font.setItalic(BoolField(Italic));
    font.Font.setUnderline(BoolField(Underline));
    font.Font.setStrikeOut(BoolField(StrikeOut));

    // Hexadecimal digits first (as if led by "$"); -1 or no number: a colour text.
    const QString colorText = Field(Color);
    TColor color = 0;
    // A name such as "clRed" fails as "$clRed" and is then resolved by TryStringToColor to
    // 0x0000FF.
    if (!TryStrToInt(QLatin1Char('$') + colorText, color) || color == -1) {
        if (!TryStringToColor(colorText, color))
            color = 0;
    }
    font.Color = color;

    font.Charset = IntegerField(Charset, font.Charset);
    font.Pitch = IntegerField(Pitch, font.Pitch);
    // Pitch 2 means fixed in TFont, so only that value sets QFont's fixed-pitch flag.
    font.Font.setFixedPitch(font.Pitch == 2);
}
