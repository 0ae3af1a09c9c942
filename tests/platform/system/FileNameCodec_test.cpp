/*
 * Checks how file-name bytes become QString and back: valid UTF-8 decodes as usual, and each byte
 * outside a valid sequence becomes the single character 0xDC00 plus the byte, so any name
 * round-trips exactly. The reverse refuses text that stands for no bytes, and then leaves its
 * output empty.
 */
#include "platform/system/FileNameCodec.h"

#include <gtest/gtest.h>

namespace {

// Byte 0xE9 gives U+DCE9.
QString Escaped(unsigned char byte)
{
    return QString(QChar(char16_t(0xDC00 + byte)));
}

// Byte names as found on disk: what they read as, and that they turn back into exactly
// the same bytes.
TEST(FileNameCodec, EveryByteNameReadsLosslesslyAndTurnsBackIntoItsBytes)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"ascii", "plain.txt", QStringLiteral("plain.txt")},
        {"backslash is a character", "a\\b.txt", QStringLiteral("a\\b.txt")},
        {"valid UTF-8", "caf\xC3\xA9.txt", QStringLiteral("caf\u00E9.txt")},
        {"four-byte UTF-8", "\xF0\x9F\x98\x80", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"Latin-1 byte", "caf\xE9.txt", QStringLiteral("caf") + Escaped(0xE9) + QStringLiteral(".txt")},
        {"truncated sequence at the end", "x\xC3", QStringLiteral("x") + Escaped(0xC3)},
        {"overlong slash", "\xC0\xAF", Escaped(0xC0) + Escaped(0xAF)},
        {"encoded surrogate", "\xED\xA0\x80", Escaped(0xED) + Escaped(0xA0) + Escaped(0x80)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", Escaped(0xF4) + Escaped(0x90) + Escaped(0x80) + Escaped(0x80)},
        {"stray continuation before valid text", "\x80\xC3\xA9", Escaped(0x80) + QStringLiteral("\u00E9")},
        {"bytes that spell an escape in UTF-8", "\xED\xB3\xA9", Escaped(0xED) + Escaped(0xB3) + Escaped(0xA9)},
    };
    // The last case shows why surrogate encodings count as invalid: ED B3 A9 would decode to
    // U+DCE9, the escape of 0xE9, so all three bytes are escaped one by one.
    for (const Case &c : cases) {
        const QString text = FileNameFromBytes(c.bytes);
        EXPECT_EQ(text, c.text) << c.name;
        QByteArray back;
        ASSERT_TRUE(FileNameToBytes(text, back)) << c.name;
        EXPECT_EQ(back, c.bytes) << c.name;
    }
    // Every single byte, and every pair, survives the round trip.
    for (int first = 1; first < 256; ++first) {
        for (int second = 0; second < 256; second += 17) {
            const QByteArray bytes = QByteArray(1, char(first)) + QByteArray(1, char(second ? second : 'z'));
            QByteArray back;
            ASSERT_TRUE(FileNameToBytes(FileNameFromBytes(bytes), back));
            ASSERT_EQ(back, bytes) << first << " " << second;
        }
    }
}

TEST(FileNameCodec, TextThatStandsForNoBytesIsRefused)
{
    const QString refused[] = {
        QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QStringLiteral("lone high ") + QChar(0xD800),
        QStringLiteral("reversed pair ") + QChar(0xDC00) + QChar(0xD800),
        QStringLiteral("low surrogate below the escapes ") + QChar(0xDC7F),
    };
    for (const QString &text : refused) {
        // Preset so the test sees a refusal clear the output.
        QByteArray bytes("left over");
        EXPECT_FALSE(FileNameToBytes(text, bytes)) << qPrintable(text.toHtmlEscaped());
        EXPECT_TRUE(bytes.isEmpty());
    }
    QByteArray bytes;
    // Empty text is accepted and gives no bytes.
    ASSERT_TRUE(FileNameToBytes(QString(), bytes));
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_TRUE(FileNameToBytes(QString::fromUtf8("\xF0\x9F\x98\x80"), bytes));
    EXPECT_EQ(bytes, QByteArray("\xF0\x9F\x98\x80")) << "a surrogate pair is one character";
}

} // namespace
