// hvlgen: turns the translation catalogues into the sources of the language plugins.
//
//   hvlgen entries ALL.mo ENTRIES            number every marked text of ALL.mo that
//                                            has no number yet (ENTRIES is rewritten)
//   hvlgen check-entries ALL.mo ENTRIES      fail, naming each, when a text of ALL.mo
//                                            has no number
//   hvlgen source OPTIONS                    write the C source of one plugin:
//       --code DE --name Deutsch --id 1031 --version 1.0.0.0
//       --entries ENTRIES --catalogue de.mo --out lang_de.c [--sources]
//
// Catalogues are compiled message catalogues (msgfmt output); their message ids are the
// program's marked texts with the marker "!!". ENTRIES keeps the entry number of every
// text, one "<number> TAB <text>" line each (text without marker, with \\, \n, \r and \t
// escaped), and a line "#next <number>": numbers once given are never given to another
// text, so a text keeps its number from one catalogue update to the next.
//
// A plugin holds the text of entry n under resource number n; with --sources (the
// German plugin) also the German source under Offset + n, Offset 4000, doubled when
// there are 4000 entries or more, as the plugin manager reads them.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QByteArray kMarker = "!!";
constexpr int kOffset = 4000;
constexpr int kMaxResourceNumber = 65535;
constexpr int kMaxTextLength = 999; // UTF-16 code units the plugin manager keeps

[[noreturn]] void Fail(const QString &message)
{
    std::fprintf(stderr, "hvlgen: %s\n", message.toLocal8Bit().constData());
    std::exit(1);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("cannot write %1").arg(path));
}

// The message pairs of a compiled catalogue (GNU .mo format), without the header entry
// (empty id); ids carrying a context or plural forms are not the program's texts.
QMap<QByteArray, QByteArray> ReadCatalogue(const QString &path)
{
    const QByteArray data = ReadFile(path);
    auto word = [&](qsizetype offset, bool swap) -> quint32 {
        if (offset < 0 || offset + 4 > data.size())
            Fail(QStringLiteral("%1: catalogue cut short").arg(path));
        quint32 value;
        std::memcpy(&value, data.constData() + offset, 4);
        return swap ? __builtin_bswap32(value) : value;
    };
    bool swap = false;
    if (word(0, false) != 0x950412de) {
        swap = true;
        if (word(0, true) != 0x950412de)
            Fail(QStringLiteral("%1: no compiled message catalogue").arg(path));
    }
    const quint32 count = word(8, swap);
    const quint32 originals = word(12, swap);
    const quint32 translations = word(16, swap);
    auto string = [&](quint32 table, quint32 index) {
        const qsizetype entry = qsizetype(table) + qsizetype(index) * 8;
        const quint32 length = word(entry, swap);
        const quint32 offset = word(entry + 4, swap);
        if (qsizetype(offset) + qsizetype(length) > data.size())
            Fail(QStringLiteral("%1: string outside the catalogue").arg(path));
        return data.mid(offset, length);
    };
    QMap<QByteArray, QByteArray> pairs;
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray id = string(originals, i);
        if (id.isEmpty() || id.contains('\0') || id.contains('\x04'))
            continue;
        pairs.insert(id, string(translations, i));
    }
    return pairs;
}

QByteArray Escape(const QByteArray &text)
{
    QByteArray out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

QByteArray Unescape(const QByteArray &text, const QString &where)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            Fail(where + QStringLiteral(": escape at line end"));
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: Fail(where + QStringLiteral(": unknown escape"));
        }
    }
    return out;
}

struct Entries
{
    QMap<int, QByteArray> textByNumber; // text without marker
    QMap<QByteArray, int> numberByText;
    int next = 1;
};

Entries ReadEntries(const QString &path)
{
    Entries entries;
    if (!QFile::exists(path))
        return entries;
    const QList<QByteArray> lines = ReadFile(path).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const QString where = QStringLiteral("%1:%2").arg(path).arg(i + 1);
        if (line.isEmpty())
            continue;
        if (line.startsWith("#next ")) {
            entries.next = qMax(entries.next, line.mid(6).toInt());
            continue;
        }
        if (line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        const int number = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok || number < 1)
            Fail(where + QStringLiteral(": expected <number> TAB <text>"));
        const QByteArray text = Unescape(line.mid(tab + 1), where);
        if (entries.textByNumber.contains(number) || entries.numberByText.contains(text))
            Fail(where + QStringLiteral(": number or text given twice"));
        entries.textByNumber.insert(number, text);
        entries.numberByText.insert(text, number);
        entries.next = qMax(entries.next, number + 1);
    }
    return entries;
}

// The program's marked texts (without marker) among a catalogue's ids.
QList<QByteArray> MarkedTexts(const QMap<QByteArray, QByteArray> &catalogue)
{
    QList<QByteArray> texts;
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it)
        if (it.key().startsWith(kMarker) && it.key().size() > kMarker.size())
            texts.append(it.key().mid(kMarker.size()));
    return texts;
}

int UpdateEntries(const QString &cataloguePath, const QString &entriesPath)
{
    Entries entries = ReadEntries(entriesPath);
    const QList<QByteArray> texts = MarkedTexts(ReadCatalogue(cataloguePath));
    QMap<int, QByteArray> kept;
    for (const QByteArray &text : texts) {
        int number = entries.numberByText.value(text, 0);
        if (number == 0)
            number = entries.next++;
        kept.insert(number, text);
    }
    QByteArray out = "# Entry numbers of the marked texts, written by scripts/update-translations.\n"
                     "# A number once given is never given to another text.\n";
    out += "#next " + QByteArray::number(entries.next) + '\n';
    for (auto it = kept.begin(); it != kept.end(); ++it)
        out += QByteArray::number(it.key()) + '\t' + Escape(it.value()) + '\n';
    WriteFile(entriesPath, out);
    return 0;
}

int CheckEntries(const QString &cataloguePath, const QString &entriesPath)
{
    const Entries entries = ReadEntries(entriesPath);
    int missing = 0;
    for (const QByteArray &text : MarkedTexts(ReadCatalogue(cataloguePath))) {
        if (entries.numberByText.contains(text))
            continue;
        std::fprintf(stderr, "no entry number for \"!!%s\"\n", Escape(text).constData());
        ++missing;
    }
    if (missing)
        std::fprintf(stderr, "%d text(s) without entry number: run scripts/update-translations\n", missing);
    return missing ? 1 : 0;
}

// A C string literal of the bytes: printable ASCII as it is, everything else as a
// three-digit octal escape (so a following digit never joins the escape).
QByteArray CLiteral(const QByteArray &bytes)
{
    QByteArray out = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            out += char(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + '"';
}

void CheckLength(const QByteArray &text, int number)
{
    if (QString::fromUtf8(text).size() > kMaxTextLength)
        Fail(QStringLiteral("entry %1 is longer than %2 characters").arg(number).arg(kMaxTextLength));
}

struct SourceOptions
{
    QString code, name, id, version, entries, catalogue, out;
    bool sources = false;
};

int WriteSource(const SourceOptions &options)
{
    const Entries entries = ReadEntries(options.entries);
    const QMap<QByteArray, QByteArray> catalogue = ReadCatalogue(options.catalogue);
    const int count = entries.textByNumber.isEmpty() ? 0 : entries.textByNumber.lastKey();
    const int offset = count >= kOffset ? 2 * kOffset : kOffset;
    if (options.sources && offset + count > kMaxResourceNumber)
        Fail(QStringLiteral("too many entries for resource numbers up to %1").arg(kMaxResourceNumber));

    QList<QByteArray> records;
    auto record = [&](int number, const QByteArray &text) {
        CheckLength(text, number);
        records.append(QByteArray::number(number) + '\t' + text + '\0');
    };
    for (auto it = entries.textByNumber.begin(); it != entries.textByNumber.end(); ++it) {
        const QByteArray translation = catalogue.value(kMarker + it.value());
        if (!translation.isEmpty())
            record(it.key(), translation);
        else if (options.sources)
            record(it.key(), it.value()); // German without its own wording: the source
    }
    if (options.sources)
        for (auto it = entries.textByNumber.begin(); it != entries.textByNumber.end(); ++it)
            record(offset + it.key(), it.value());

    QByteArray c = "/* Generated by hvlgen from the translation catalogues: do not edit. */\n"
                   "#define EXPORT __attribute__((visibility(\"default\")))\n\n";
    c += "__attribute__((section(\".qxversion\"), used)) static const char kVersion[] = " +
         CLiteral("FileVersion=" + options.version.toUtf8()) + ";\n\n";
    c += "__attribute__((section(\".hvlstrings\"), used)) static const char kStrings[] =\n    " +
         CLiteral(QByteArray("HVLSTRINGS 1") + '\0');
    for (const QByteArray &r : records)
        c += "\n    " + CLiteral(r);
    c += ";\n\n";
    c += "EXPORT const char *GetAuthor(void) { return \"Halvren\"; }\n";
    c += "EXPORT const char *GetDescription(void) { return " +
         CLiteral("QXUpdater texts: " + options.name.toUtf8()) + "; }\n";
    c += "EXPORT const char *GetSPK(void) { return " + CLiteral(options.code.toUtf8()) + "; }\n";
    c += "EXPORT const char *GetFullNameUTF8(void) { return " + CLiteral(options.name.toUtf8()) + "; }\n";
    c += "EXPORT int GetSpkId(void) { return " + QByteArray::number(options.id.toInt()) + "; }\n";
    c += "EXPORT int GetMaxEntry(void) { return " + QByteArray::number(count) + "; }\n";
    WriteFile(options.out, c);
    return 0;
}

int Usage()
{
    std::fprintf(stderr, "usage: hvlgen entries|check-entries ALL.mo ENTRIES\n"
                         "       hvlgen source --code C --name N --id I --version V --entries E "
                         "--catalogue X.mo --out F.c [--sources]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("entries"))
        return UpdateEntries(args[1], args[2]);
    if (args.size() == 3 && args[0] == QLatin1String("check-entries"))
        return CheckEntries(args[1], args[2]);
    if (args.isEmpty() || args[0] != QLatin1String("source"))
        return Usage();
    SourceOptions options;
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--sources")) {
            options.sources = true;
            continue;
        }
        if (i + 1 >= args.size())
            return Usage();
        const QString value = args[++i];
        if (arg == QLatin1String("--code")) options.code = value;
        else if (arg == QLatin1String("--name")) options.name = value;
        else if (arg == QLatin1String("--id")) options.id = value;
        else if (arg == QLatin1String("--version")) options.version = value;
        else if (arg == QLatin1String("--entries")) options.entries = value;
        else if (arg == QLatin1String("--catalogue")) options.catalogue = value;
        else if (arg == QLatin1String("--out")) options.out = value;
        else return Usage();
    }
    if (options.code.isEmpty() || options.entries.isEmpty() || options.catalogue.isEmpty() || options.out.isEmpty())
        return Usage();
    return WriteSource(options);
}
