#include "config/ZavSeal.h"

#include "config/IZavConfigNat.h"
#include "config/SealCipher.h"
#include "config/SealConstants.h"
#include "platform/system/CodePage.h"

#include <QThread>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString ChildKey(const QString &section, const QString &path)
{
    return section.isEmpty() ? path : section + QLatin1Char('\\') + path;
}

QByteArray SealVariant0(const QByteArray &text)
{
    const QByteArray key = Sha1Digest(SealIdeaKeyPhrase()).left(16);
    const QByteArray iv = IdeaEncryptBlock(key, QByteArray(8, '\xFF'));
    return IdeaCfb8Encrypt(key, iv, text);
}

QByteArray SealVariant1(const QByteArray &text)
{
    QByteArray data = Windows1252ToWide(text).toUtf8();
    const int pad = 8 - int(data.size() % 8);
    data.append(QByteArray(pad, char(pad)));
    return BlowfishEcbEncrypt(SealBlowfishKey(), data);
}

// One entry of a section as the seals take it: its path below the section, the text of
// its element after the type letter, and its attributes as "name|value" lines joined.
struct SealEntry
{
    QString path;
    QString value;
    QString attributes;
};

struct SealEntries
{
    std::vector<SealEntry> entries; // document order, the direct child "Pruefsumme" left out
    // The section holds at most one direct child "Pruefsumme" and nothing below it: a
    // write to the seal key then changes that leaf only, which no seal covers.
    bool sealLeafAlone = true;
};

SealEntries ReadSealEntries(IZavConfigNat &config, const ZavElementText &elementText, const QString &section)
{
    QStringList paths;
    config.ReadAllSubKeys(section, paths);
    const QString sealName = QStringLiteral("Pruefsumme");
    SealEntries read;
    read.sealLeafAlone = paths.count(sealName) <= 1
        && std::none_of(paths.cbegin(), paths.cend(),
                        [&sealName](const QString &p) { return p.startsWith(sealName + QLatin1Char('\\')); });
    paths.removeOne(sealName);
    read.entries.reserve(size_t(paths.size()));
    QStringList attributes;
    for (const QString &path : std::as_const(paths)) {
        const QString key = ChildKey(section, path);
        // The text after its first character, whatever letter that is.
        QString value = elementText(key).mid(1);
        attributes.clear();
        config.ReadValues(key, attributes);
        read.entries.push_back({path, std::move(value), attributes.join(QString())});
    }
    return read;
}

// The 8-bit seal text: the salt, then "|" + path + "->" + value per entry. The
// "Pruefsumme" seal takes the entries in ordinal order of their paths and an entry's
// attributes in place of its text; "PruefsummeINET" takes document order and the text
// followed by the attributes.
QByteArray SealTextOf(const std::vector<SealEntry> &entries, int variant)
{
    std::vector<const SealEntry *> order;
    order.reserve(entries.size());
    for (const SealEntry &entry : entries)
        order.push_back(&entry);
    if (variant == zsvPruefsumme) // QString's operator< is ordinal UTF-16
        std::sort(order.begin(), order.end(), [](const SealEntry *a, const SealEntry *b) { return a->path < b->path; });

    QByteArray text = SealSalt();
    for (const SealEntry *entry : order) {
        QString value = entry->value;
        if (!entry->attributes.isEmpty())
            value = (variant == zsvPruefsumme ? QString() : value) + entry->attributes;
        text += '|';
        text += WideToWindows1252(entry->path);
        text += "->";
        text += WideToWindows1252(value);
    }
    return text;
}

QString SealOfText(const QByteArray &text, int variant)
{
    if (variant == zsvPruefsumme)
        return EncodeSealBase64(SealVariant0(text));
    return QString::fromLatin1(SealVariant1(text).toHex().toUpper());
}

using SealPair = std::pair<QString, QString>;

// Both seals at once: the "Pruefsumme" cipher feeds back every byte and so runs byte by
// byte, several times longer than the other; it gets a thread of its own. A failure of
// either cipher propagates (the first seal's when both fail) before anything is written.
SealPair SealsSideBySide(const QByteArray &firstText, const QByteArray &secondText)
{
    SealPair seals;
    std::exception_ptr firstError;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            seals.first = SealOfText(firstText, zsvPruefsumme);
        } catch (...) {
            firstError = std::current_exception();
        }
    }));
    worker->start();
    std::exception_ptr secondError;
    try {
        seals.second = SealOfText(secondText, zsvPruefsummeINET);
    } catch (...) {
        secondError = std::current_exception();
    }
    worker->wait();
    if (firstError)
        std::rethrow_exception(firstError);
    if (secondError)
        std::rethrow_exception(secondError);
    return seals;
}

// Whether the section's stored "PruefsummeINET" is the computed one, compared as
// Windows-1252 text.
bool StoredSealMatches(IZavConfigNat &config, const QString &section, const QString &computed)
{
    return WideToWindows1252(config.ReadValue(section, QStringLiteral("PruefsummeINET"))) == computed.toLatin1();
}

} // namespace

QByteArray ZavSealText(IZavConfigNat &config, const ZavElementText &elementText, const QString &section, int variant)
{
    return SealTextOf(ReadSealEntries(config, elementText, section).entries, variant);
}

QString ComputeZavSeal(IZavConfigNat &config, const ZavElementText &elementText, const QString &section, int variant)
{
    return SealOfText(ZavSealText(config, elementText, section, variant), variant);
}

bool VerifyZavSeal(IZavConfigNat &config, const ZavElementText &elementText, const QString &section)
{
    return StoredSealMatches(config, section, ComputeZavSeal(config, elementText, section, zsvPruefsummeINET));
}

bool WriteZavSeal(IZavConfigNat &config, const ZavElementText &elementText, const QString &section,
                  const QString &sealKey, ZavSealDocuments documents)
{
    const QString nameKey = QStringLiteral("PruefsummeINET");
    if (documents == ZavSealDocuments::Held && !section.isEmpty()
        && sealKey == section + QStringLiteral("\\Pruefsumme")) {
        const SealEntries read = ReadSealEntries(config, elementText, section);
        if (read.sealLeafAlone) {
            const SealPair seals = SealsSideBySide(SealTextOf(read.entries, zsvPruefsumme),
                                                   SealTextOf(read.entries, zsvPruefsummeINET));
            config.WriteString(sealKey, seals.first);
            config.WriteValue(section, nameKey, seals.second);
            return StoredSealMatches(config, section, seals.second);
        }
    }
    config.WriteString(sealKey, ComputeZavSeal(config, elementText, section, zsvPruefsumme));
    // Computed after the first seal was written: when sealKey is an entry of the section,
    // its new value is part of this seal.
    const QString second = ComputeZavSeal(config, elementText, section, zsvPruefsummeINET);
    config.WriteValue(section, nameKey, second);
    return StoredSealMatches(config, section, second);
}

QString EncodeSealBase64(const QByteArray &data)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto byte = [&data](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    QString out;
    out.reserve((data.size() + 2) / 3 * 4);
    const qsizetype full = data.size() / 3 * 3;
    for (qsizetype i = 0; i < full; i += 3) {
        const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += QLatin1Char(kAlphabet[(v >> shift) & 0x3F]);
    }
    const qsizetype rest = data.size() - full;
    if (rest > 0) {
        // The missing bytes are those of the preceding group (when there is one).
        const unsigned b0 = byte(full);
        const unsigned b1 = rest == 2 ? byte(full + 1) : (full >= 3 ? byte(full - 2) : 0);
        const unsigned b2 = full >= 3 ? byte(full - 1) : 0;
        const unsigned v = (b0 << 16) | (b1 << 8) | b2;
        out += QLatin1Char(kAlphabet[(v >> 18) & 0x3F]);
        out += QLatin1Char(kAlphabet[(v >> 12) & 0x3F]);
        out += rest == 2 ? QLatin1Char(kAlphabet[(v >> 6) & 0x3F]) : QLatin1Char('=');
        out += QLatin1Char('=');
    }
    return out;
}
