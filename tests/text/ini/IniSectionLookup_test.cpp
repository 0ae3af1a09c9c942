// Key lookups in sections that find their lines when first used: every order of reads,
// duplicate keys, writes between reads, sections kept as the file's bytes and sections
// decoded, all checked against a plain model of the document.
#include "support/TestSupport.h"
#include "text/ini/TBigIniFile.h"
#include "text/ini/TBiggerIniFile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using testsupport::TempFolder;
using testsupport::Utf16;
using testsupport::WriteBytes;

namespace {

// The document as its reader must see it: sections (first of each name) with their
// lines, empty lines already left out.
struct ModelSection
{
    QString name;
    QStringList lines;
};

int ModelIndexOfKey(const ModelSection &section, const QString &key)
{
    for (int i = 0; i < section.lines.size(); ++i) {
        const qsizetype eq = section.lines[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QString::compare(section.lines[i].left(eq), key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ModelRead(const std::vector<ModelSection> &model, const QString &section, const QString &key)
{
    for (const ModelSection &s : model) {
        if (QString::compare(s.name, section, Qt::CaseInsensitive) != 0)
            continue;
        const int i = ModelIndexOfKey(s, key);
        return i < 0 ? QStringLiteral("<default>") : s.lines[i].mid(s.lines[i].indexOf(QLatin1Char('=')) + 1);
    }
    return QStringLiteral("<default>");
}

// A random document over a small vocabulary, so that keys repeat within a section and
// names repeat across sections. Some lines carry a CR or NUL inside or a character
// beyond ASCII, which makes their section a decoded one.
struct RandomDocument
{
    QString text;                   // as written to the file, before encoding
    std::vector<ModelSection> model;
    QStringList keys;               // every key the document may hold, in one spelling
};

QString RandomCase(QRandomGenerator &random, const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (random.bounded(2))
            c = c.toLower();
    return out;
}

RandomDocument MakeDocument(quint32 seed, bool plainOnly)
{
    QRandomGenerator random(seed);
    RandomDocument doc;
    for (int k = 0; k < 40; ++k)
        doc.keys << QStringLiteral("KEY%1").arg(k);
    doc.text = QStringLiteral("BEFORE=any section\r\n");
    const int sectionCount = 4 + int(random.bounded(8));
    for (int s = 0; s < sectionCount; ++s) {
        const QString name = QStringLiteral("SECTION%1").arg(random.bounded(6));
        doc.text += QLatin1Char('[') + RandomCase(random, name) + QStringLiteral("]\r\n");
        ModelSection section{name, {}};
        const int lineCount = int(random.bounded(120));
        for (int l = 0; l < lineCount; ++l) {
            QString line;
            switch (random.bounded(10)) {
            case 0:
                line = QStringLiteral("a line without equals sign %1").arg(l);
                break;
            case 1:
                line = QStringLiteral("=no key %1").arg(l);
                break;
            case 2:
                line = QString(); // empty: never stored
                break;
            default:
                line = RandomCase(random, doc.keys[int(random.bounded(doc.keys.size()))]) + QLatin1Char('=')
                       + QStringLiteral("v%1 = %2").arg(l).arg(random.bounded(1000));
            }
            if (!plainOnly && random.bounded(40) == 0)
                line += QStringLiteral("äöü €");
            QString written = line;
            if (!plainOnly && random.bounded(40) == 0)
                written.insert(int(random.bounded(written.size() + 1)), QLatin1Char('\r'));
            if (!plainOnly && random.bounded(40) == 0)
                written.insert(int(random.bounded(written.size() + 1)), QChar(0));
            doc.text += written + (random.bounded(3) ? QStringLiteral("\r\n") : QStringLiteral("\n"));
            if (!line.isEmpty())
                section.lines << line;
        }
        const bool duplicate = std::any_of(doc.model.begin(), doc.model.end(), [&](const ModelSection &m) {
            return QString::compare(m.name, name, Qt::CaseInsensitive) == 0;
        });
        if (!duplicate)
            doc.model.push_back(section);
    }
    return doc;
}

enum class Order { Forward, Backward, Shuffled };

QStringList Lookups(const RandomDocument &doc, const ModelSection &section, Order order, QRandomGenerator &random)
{
    // The keys of the section's lines in line order, then the rest of the vocabulary.
    QStringList lookups;
    for (const QString &line : section.lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            lookups << RandomCase(random, line.left(eq));
    }
    lookups << doc.keys << QStringLiteral("KEY1=v") << QString();
    if (order == Order::Backward)
        std::reverse(lookups.begin(), lookups.end());
    else if (order == Order::Shuffled)
        std::shuffle(lookups.begin(), lookups.end(), random);
    return lookups;
}

struct Encoding
{
    const char *name;
    QByteArray (*encode)(const QString &);
};

const Encoding kEncodings[] = {
    {"8-bit", [](const QString &text) { return text.toUtf8(); }},
    {"UTF-8 with mark", [](const QString &text) { return "\xEF\xBB\xBF" + text.toUtf8(); }},
    {"UTF-16 LE", [](const QString &text) { return "\xFF\xFE" + Utf16(text, false); }},
};

TEST(IniSectionLookup, EveryReadOrderGivesTheFirstLineOfTheKey)
{
    TempFolder folder;
    const QString path = folder.File("doc.ini");
    for (const Encoding &encoding : kEncodings) {
        for (quint32 seed = 1; seed <= 12; ++seed) {
            const RandomDocument doc = MakeDocument(seed, seed % 3 == 0);
            WriteBytes(path, encoding.encode(doc.text));
            for (const Order order : {Order::Forward, Order::Backward, Order::Shuffled}) {
                TBigIniFile ini(path, false);
                QRandomGenerator random(seed * 7 + quint32(order));
                for (const ModelSection &section : doc.model) {
                    const QString asked = RandomCase(random, section.name);
                    for (const QString &key : Lookups(doc, section, order, random))
                        ASSERT_EQ(ini.ReadString(asked, key, QStringLiteral("<default>")),
                                  ModelRead(doc.model, section.name, key))
                            << encoding.name << " seed " << seed << " order " << int(order) << " ["
                            << section.name.toStdString() << "] " << key.toStdString();
                }
                EXPECT_EQ(ini.ReadString("Section0", "BEFORE", "<default>"), "<default>");
                EXPECT_FALSE(ini.Changed());
            }
        }
    }
}

TEST(IniSectionLookup, WritesBetweenReadsAndTheFileWrittenBack)
{
    TempFolder folder;
    const QString path = folder.File("doc.ini");
    for (quint32 seed = 1; seed <= 12; ++seed) {
        RandomDocument doc = MakeDocument(seed, seed % 2 == 0);
        WriteBytes(path, doc.text.toUtf8());
        QRandomGenerator random(seed);
        {
            TBigIniFile ini(path, false);
            for (int step = 0; step < 400; ++step) {
                ModelSection &section = doc.model[size_t(random.bounded(int(doc.model.size())))];
                const QString key = RandomCase(random, doc.keys[int(random.bounded(doc.keys.size()))]);
                if (random.bounded(4) == 0) {
                    const QString value = QStringLiteral("w%1").arg(step);
                    ini.WriteString(section.name, key, value);
                    const int line = ModelIndexOfKey(section, key);
                    if (line < 0)
                        section.lines << key + QLatin1Char('=') + value;
                    else
                        section.lines[line] = key + QLatin1Char('=') + value;
                } else if (random.bounded(8) == 0) {
                    ini.DeleteKey(section.name, key);
                    const int line = ModelIndexOfKey(section, key);
                    if (line >= 0)
                        section.lines.removeAt(line);
                } else {
                    ASSERT_EQ(ini.ReadString(section.name, key, "<default>"), ModelRead(doc.model, section.name, key))
                        << "seed " << seed << " step " << step;
                }
            }
        }
        TBigIniFile reloaded(path, false);
        for (const ModelSection &section : doc.model) {
            QStringList lines;
            reloaded.ReadSectionValues(section.name, lines);
            EXPECT_EQ(lines, section.lines) << "seed " << seed << " [" << section.name.toStdString() << "]";
        }
    }
}

TEST(IniSectionLookup, ReadsInLineOrderAfterWritesDeletesAndOtherReads)
{
    // A read goes on from the line after the one found last; that quick answer must be
    // the key's first line whatever came before: duplicates, reads out of order,
    // changed and removed lines, keys that are a prefix of another or hold "=".
    enum Action { Read, Write, Delete, WriteAll };
    struct Step
    {
        Action action;
        const char *key;
        const char *value; // written (every line of the section for WriteAll), or expected of a read ("-" is the default)
    };
    struct Case
    {
        const char *name;
        const char *lines;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a later duplicate", "A=1\nB=2\nA=3\nC=4\n", {{Read, "A", "1"}, {Read, "B", "2"}, {Read, "a", "1"}, {Read, "C", "4"}}},
        {"a duplicate after the last key read first",
         "A=1\nB=2\nA=3\nC=4\n",
         {{Read, "C", "4"}, {Read, "A", "1"}, {Read, "B", "2"}, {Read, "A", "1"}, {Read, "C", "4"}}},
        {"a value written under the next key",
         "A=1\nB=2\nC=3\n",
         {{Read, "A", "1"}, {Write, "B", "x"}, {Read, "B", "x"}, {Read, "C", "3"}}},
        {"the next line deleted",
         "A=1\nB=2\nC=3\n",
         {{Read, "A", "1"}, {Delete, "B", ""}, {Read, "B", "-"}, {Read, "C", "3"}, {Read, "A", "1"}}},
        {"the line found deleted, its duplicate next",
         "A=1\nA=2\nB=3\n",
         {{Read, "A", "1"}, {Delete, "A", ""}, {Read, "A", "2"}, {Read, "B", "3"}, {Read, "A", "2"}}},
        {"a key appended, then read in order",
         "A=1\nB=2\n",
         {{Read, "A", "1"}, {Read, "B", "2"}, {Write, "D", "4"}, {Read, "A", "1"}, {Read, "B", "2"}, {Read, "D", "4"}}},
        {"a key written under a new spelling",
         "A=1\nB=2\n",
         {{Read, "A", "1"}, {Write, "b", "5"}, {Read, "A", "1"}, {Read, "B", "5"}}},
        {"a key that is a prefix of the next",
         "AB=1\nA=2\nABC=3\n",
         {{Read, "AB", "1"}, {Read, "A", "2"}, {Read, "AB", "1"}, {Read, "ABC", "3"}}},
        {"a key holding the equals sign", "X=1\nA=B=C\n", {{Read, "X", "1"}, {Read, "A=B", "-"}, {Read, "A", "B=C"}}},
        {"lines without a key between",
         "A=1\nno key\n=empty key\nB=2\n",
         {{Read, "A", "1"}, {Read, "B", "2"}, {Read, "", "empty key"}, {Read, "B", "2"}}},
        {"the same key twice in a row", "A=1\nB=2\n", {{Read, "A", "1"}, {Read, "A", "1"}, {Read, "B", "2"}, {Read, "B", "2"}}},
        {"a key beyond ASCII that is an ASCII one in upper case", "I=1\nB=2\n", {{Read, "\u0131", "1"}, {Read, "B", "2"}}},
        {"lines replaced before the first read",
         "A=1\nB=2\nC=3\n",
         {{WriteAll, "", "A=1\nB=9\na=7"}, {Read, "A", "1"}, {Read, "B", "9"}, {Read, "A", "1"}, {Read, "C", "-"}}},
    };
    const Encoding *const encodings[] = {&kEncodings[0], &kEncodings[2]}; // kept as bytes, decoded
    TempFolder folder;
    const QString path = folder.File("order.ini");
    for (const Case &c : cases) {
        for (const Encoding *encoding : encodings) {
            WriteBytes(path, encoding->encode(QStringLiteral("[S]\n") + QString::fromUtf8(c.lines)));
            TBiggerIniFile ini(path, false);
            for (const Step &step : c.steps) {
                const QString key = QString::fromUtf8(step.key);
                if (step.action == WriteAll)
                    ini.WriteSectionValues("S", QString::fromUtf8(step.value).split(QLatin1Char('\n')));
                else if (step.action == Write)
                    ini.WriteString("S", key, QString::fromUtf8(step.value));
                else if (step.action == Delete)
                    ini.DeleteKey("S", key);
                else
                    EXPECT_EQ(ini.ReadString("S", key, "-"), QString::fromUtf8(step.value))
                        << c.name << ", " << encoding->name << ", read " << step.key;
            }
        }
    }
}

TEST(IniSectionLookup, KeysOfEveryLengthInAnyOrder)
{
    // Keys of 0 to 70 characters cross every word boundary of the byte comparison and
    // of the hash; reading the last key first indexes every line before any is read.
    QByteArray text = "[S]\n";
    QStringList keys;
    for (int length = 0; length < 70; ++length) {
        QString key;
        for (int i = 0; i < length; ++i)
            key += QLatin1Char(char('a' + (i * 7 + length) % 26));
        keys << key;
        text += key.toLatin1() + "=" + QByteArray::number(length) + "\n";
    }
    TempFolder folder;
    WriteBytes(folder.File("k.ini"), text);
    TBigIniFile ini(folder.File("k.ini"), false);
    for (int pass = 0; pass < 2; ++pass) {
        for (int length = 69; length >= 0; --length)
            ASSERT_EQ(ini.ReadString("S", keys[length].toUpper(), "-"), QString::number(length)) << length;
        ASSERT_EQ(ini.ReadString("S", keys[69] + QLatin1Char('x'), "-"), "-");
        ASSERT_EQ(ini.ReadString("S", keys[69].left(68), "-"), "-");
    }
}

TEST(IniSectionLookup, KeysOfEveryLengthReadInLineOrder)
{
    // Reads in line order compare each key against the next line word by word, and,
    // once a deletion has voided the marks of first lines, hash it in the same pass
    // for the index; the later reads out of order find the keys entered that way.
    QByteArray text = "[S]\n";
    QStringList keys;
    for (int length = 0; length < 70; ++length) {
        QString key;
        for (int i = 0; i < length; ++i)
            key += QLatin1Char(char('a' + (i * 5 + length) % 26));
        keys << key;
        text += key.toLatin1() + "=" + QByteArray::number(length) + "\n";
    }
    text += "last=gone\n";
    TempFolder folder;
    WriteBytes(folder.File("k.ini"), text);
    TBigIniFile ini(folder.File("k.ini"), false);
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 1)
            ini.DeleteKey("S", "LAST");
        const bool backward = pass == 2;
        for (int i = 0; i < 70; ++i) {
            const int length = backward ? 69 - i : i;
            const QString asked = length % 2 ? keys[length].toUpper() : keys[length];
            ASSERT_EQ(ini.ReadString("S", asked, "-"), QString::number(length)) << pass << " " << length;
        }
        ASSERT_EQ(ini.ReadString("S", keys[69].left(68), "-"), "-");
    }
}

TEST(IniSectionLookup, UpperCaseMappingAcrossAsciiAndBeyond)
{
    // Keys in a section of ASCII bytes compare against keys that are not ASCII: the
    // upper case of "ſ" (long s) is "S" and of "ı" (dotless i) is "I", while the Kelvin
    // sign is its own upper case and no "K".
    TempFolder folder;
    const QString path = folder.File("u.ini");
    WriteBytes(path, "[S]\nsa=long s\ninfo=dotless\nk=kelvin\nstrasse=ss\n");
    TBigIniFile ini(path, false);
    struct Case { QString key, expected; } cases[] = {
        {QStringLiteral("ſa"), "long s"},
        {QStringLiteral("ınfo"), "dotless"},
        {QStringLiteral("\u212A"), "-"},
        {QStringLiteral("straße"), "-"},
        {QStringLiteral("INFO"), "dotless"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString("s", c.key, "-"), c.expected) << c.key.toStdString();
}

TEST(IniSectionLookup, KeysBeyondAscii)
{
    // A decoded section: unpaired surrogates are keys of their own, a character whose
    // code holds the byte of "=" is no "=", and upper case applies beyond ASCII.
    const QString text = QStringLiteral("[S]\n") + QChar(0xD800) + QStringLiteral("=first\n") + QChar(0xD801)
                         + QStringLiteral("=second\n\u3D00=cjk\n\u00C4=umlaut\nstra\u00DFe=sharp\n");
    TempFolder folder;
    const QString path = folder.File("w.ini");
    WriteBytes(path, "\xFF\xFE" + Utf16(text, false));
    struct Case { QString key; const char *expected; } cases[] = {
        {QString(QChar(0xD800)), "first"},
        {QString(QChar(0xD801)), "second"},
        {QStringLiteral("\u3D00"), "cjk"},
        {QStringLiteral("\u00E4"), "umlaut"},
        {QStringLiteral("STRASSE"), "-"},
        {QStringLiteral("?"), "-"},
    };
    TBigIniFile ini(path, false);
    for (int pass = 0; pass < 2; ++pass) // backwards first: every line is indexed before it is read
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const Case &c = cases[pass == 0 ? std::size(cases) - 1 - size_t(i) : size_t(i)];
            EXPECT_EQ(ini.ReadString("S", c.key, "-"), QString::fromUtf8(c.expected)) << pass << " " << i;
        }
}

} // namespace
