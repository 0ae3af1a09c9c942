// The vector scan for the lines of a section kept as the file's bytes: line ends and
// the bytes that make a section one to decode, at every block and chunk boundary of
// the scan, checked against a byte-by-byte reading of the same text.
#include "text/ini/IniLineScan.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Scan
{
    bool plain = false;
    std::vector<quint32> lineEnds; // only when plain: the lines of other text do not count
};

Scan Reference(const QByteArray &text)
{
    Scan scan;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0 || c >= 0x80 || (c == '\r' && i + 1 < text.size() && text[i + 1] != '\n'))
            return Scan();
        if (c == '\n')
            scan.lineEnds.push_back(quint32(i));
    }
    if (!text.isEmpty() && !text.endsWith('\n'))
        scan.lineEnds.push_back(quint32(text.size()));
    scan.plain = true;
    return scan;
}

Scan Scanned(const QByteArray &text)
{
    Scan scan;
    scan.plain = ScanPlainLines(text.constData(), text.constData() + text.size(),
                                [&](quint32 end) { scan.lineEnds.push_back(end); });
    if (!scan.plain)
        scan.lineEnds.clear();
    return scan;
}

// Both kinds of vectors give the same masks and the same answer for every whole block.
void ExpectSameMasks(const QByteArray &text)
{
    using namespace IniLineScanDetail;
    const char *end = text.constData() + text.size();
    for (const char *p = text.constData(); end - p >= 64;) {
        const int blocks = int(std::min<qint64>((end - p) / 64, kChunkBlocks));
        quint64 widest[kChunkBlocks], baseline[kChunkBlocks];
        const bool plainWidest = FindLineFeeds(p, blocks, end, widest);
        ASSERT_EQ(plainWidest, FindLineFeedsBaseline(p, blocks, end, baseline));
        if (!plainWidest)
            return;
        for (int b = 0; b < blocks; ++b)
            ASSERT_EQ(widest[b], baseline[b]) << "block " << b;
        p += 64 * blocks;
    }
}

// Text of size bytes: "a" with an LF every 37 bytes, then the given bytes placed.
QByteArray Text(int size, std::initializer_list<std::pair<int, char>> placed)
{
    QByteArray text(size, 'a');
    for (int i = 36; i < size; i += 37)
        text[i] = '\n';
    for (const auto &[at, c] : placed)
        text[at] = c;
    return text;
}

TEST(IniLineScan, BoundariesOfBlocksAndChunks)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        bool plain;
    };
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"shorter than a block, no LF at the end", Text(20, {}), true},
        {"CR LF across a block boundary", Text(200, {{63, '\r'}, {64, '\n'}}), true},
        {"CR LF across a chunk boundary", Text(2100, {{1023, '\r'}, {1024, '\n'}}), true},
        {"CR LF from the last block into the tail", Text(130, {{127, '\r'}, {128, '\n'}}), true},
        {"CR as the last byte of whole blocks", Text(128, {{127, '\r'}}), true},
        {"CR as the last byte of the tail", Text(150, {{149, '\r'}}), true},
        {"LF first and last in a block", Text(192, {{64, '\n'}, {127, '\n'}}), true},
        {"stray CR last in a block", Text(200, {{63, '\r'}}), false},
        {"stray CR last in a chunk", Text(2100, {{1023, '\r'}}), false},
        {"stray CR last in whole blocks before the tail", Text(130, {{127, '\r'}}), false},
        {"stray CR in the tail", Text(130, {{128, '\r'}}), false},
        {"NUL in the last block of a chunk", Text(2100, {{1000, '\0'}}), false},
        {"NUL in a later chunk", Text(3000, {{2500, '\0'}}), false},
        {"byte above 0x7F last in a block", Text(256, {{191, char(0x80)}}), false},
        {"byte 0xFF in the tail", Text(100, {{99, char(0xFF)}}), false},
    };
    for (const Case &c : cases) {
        const Scan expected = Reference(c.text);
        ASSERT_EQ(expected.plain, c.plain) << c.name; // the case says what it means
        const Scan scanned = Scanned(c.text);
        EXPECT_EQ(scanned.plain, expected.plain) << c.name;
        EXPECT_EQ(scanned.lineEnds, expected.lineEnds) << c.name;
        ExpectSameMasks(c.text);
    }
}

TEST(IniLineScan, RandomTextsAsReadByteByByte)
{
    // Mostly plain text with CR LF and LF line ends, now and then a stray CR, a NUL or
    // a byte above 0x7F, in lengths across several chunks.
    QRandomGenerator random(20261212);
    for (int round = 0; round < 400; ++round) {
        QByteArray text(int(random.bounded(3000)), Qt::Uninitialized);
        const bool mayBreak = round % 2 == 1;
        for (char &c : text) {
            const quint32 r = random.bounded(1000);
            c = r < 30 ? '\n' : r < 50 ? '\r' : 'a' + char(r % 26);
            if (mayBreak && r == 999)
                c = random.bounded(2) ? '\0' : char(0x80 + random.bounded(0x80));
        }
        // CRs without LF after them would make nearly every text one to decode.
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '\r' && !(mayBreak && random.bounded(50) == 0))
                text[i + 1] = '\n';
        const Scan expected = Reference(text);
        const Scan scanned = Scanned(text);
        ASSERT_EQ(scanned.plain, expected.plain) << "round " << round;
        ASSERT_EQ(scanned.lineEnds, expected.lineEnds) << "round " << round;
        ExpectSameMasks(text);
    }
}

} // namespace
