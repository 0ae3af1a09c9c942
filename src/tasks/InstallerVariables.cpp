/*
 * Supplies the values that installer parameter rows and conditions are expanded with.
 * ExpandInstallerVariable keeps a table of placeholders whose values are computed only when they
 * occur. These are the locale's language identifier, taken from WindowsLanguageId and
 * kLanguageIds, the fixed installer language, and two folders. A folder value that would split
 * into several arguments is escaped by EscapeQuotes and wrapped by Quoted, following the command
 * line's splitting rules.
 */
#include "tasks/InstallerVariables.h"

#include "platform/files/PathText.h"
#include "text/registry/MachineRegistry.h"

#include <QLocale>
#include <functional>

namespace {

// One table row: a locale name, compared exactly and case-sensitively, and its identifier.
struct LanguageId {
    const char *name;
    uint32_t id;
};

// The common locales; a language listed alone stands for its main country.
const LanguageId kLanguageIds[] = {
    {"de_DE", 1031}, {"de_AT", 3079}, {"de_CH", 2055}, {"de_LI", 5127}, {"de_LU", 4103}, {"de", 1031},
    {"en_US", 1033}, {"en_GB", 2057}, {"en_AU", 3081}, {"en_CA", 4105}, {"en_IE", 6153}, {"en_NZ", 5129},
    {"en_ZA", 7177}, {"en", 1033},    {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108},
    {"fr_LU", 5132}, {"fr", 1036},    {"it_IT", 1040}, {"it_CH", 2064}, {"it", 1040},    {"es_ES", 3082},
    {"es_MX", 2058}, {"es_AR", 11274}, {"es", 3082},   {"pt_BR", 1046}, {"pt_PT", 2070}, {"pt", 2070},
    {"nl_NL", 1043}, {"nl_BE", 2067}, {"nl", 1043},    {"da_DK", 1030}, {"da", 1030},    {"sv_SE", 1053},
    {"sv_FI", 2077}, {"sv", 1053},    {"nb_NO", 1044}, {"nb", 1044},    {"nn_NO", 2068}, {"nn", 2068},
    {"fi_FI", 1035}, {"fi", 1035},    {"pl_PL", 1045}, {"pl", 1045},    {"cs_CZ", 1029}, {"cs", 1029},
    {"sk_SK", 1051}, {"sk", 1051},    {"sl_SI", 1060}, {"sl", 1060},    {"hu_HU", 1038}, {"hu", 1038},
    {"ro_RO", 1048}, {"ro", 1048},    {"bg_BG", 1026}, {"bg", 1026},    {"hr_HR", 1050}, {"hr", 1050},
    {"el_GR", 1032}, {"el", 1032},    {"tr_TR", 1055}, {"tr", 1055},    {"ru_RU", 1049}, {"ru", 1049},
    {"uk_UA", 1058}, {"uk", 1058},    {"et_EE", 1061}, {"et", 1061},    {"lv_LV", 1062}, {"lv", 1062},
    {"lt_LT", 1063}, {"lt", 1063},    {"ja_JP", 1041}, {"ja", 1041},    {"ko_KR", 1042}, {"ko", 1042},
    {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh", 2052},    {"he_IL", 1037}, {"he", 1037},
    {"ar_SA", 1025}, {"ar", 1025},
};

constexpr uint32_t kUnknownLanguageId = 1033;

// A linear search; 0 means no match, and no row holds 0, so callers can test the result as a truth
// value.
uint32_t LookUpLanguageId(const QString &name)
{
    for (const LanguageId &entry : kLanguageIds)
        if (name == QLatin1String(entry.name))
            return entry.id;
    return 0;
}

// Quotes a folder value that would not stay one argument. Inside the quotes a double quote
// is written \" and the backslashes before it doubled, as the command line is split.
bool NeedsQuotes(const QString &value)
{
    return value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('\t')) || value.contains(QLatin1Char('"'));
}

// Each run of backslashes that ends at a double quote is doubled, plus one more to escape the
// quote. So a\"b becomes a\\\"b, which splits back to a\"b; backslashes anywhere else stay as they
// are.
QString EscapeQuotes(const QString &text)
{
    QString escaped;
    qsizetype backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
        } else {
            if (c == QLatin1Char('"'))
                escaped += QString(backslashes + 1, QLatin1Char('\\'));
            backslashes = 0;
        }
        escaped += c;
    }
    return escaped;
}

// text in double quotes; backslashes right before the closing quote are doubled, so they
// do not escape it.
QString Quoted(const QString &text)
{
    qsizetype trailing = 0;
    while (trailing < text.size() && text.at(text.size() - 1 - trailing) == QLatin1Char('\\'))
        ++trailing;
    return QLatin1Char('"') + text + QString(trailing, QLatin1Char('\\')) + QLatin1Char('"');
}

} // namespace

QString GetInstallerLanguage()
{
    return QStringLiteral("EN");
}

uint32_t WindowsLanguageId(const QString &localeName)
{
    // "de_DE.UTF-8", "de_DE@euro" and "de-DE" name the same locale.
    QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (const uint32_t id = LookUpLanguageId(name))
        return id;
    if (const uint32_t id = LookUpLanguageId(name.section(QLatin1Char('_'), 0, 0)))
        return id;
    return kUnknownLanguageId;
}

QString ExpandInstallerVariable(const QString &configurationFile, const QString &variable)
{
    struct Placeholder {
        QString name;
        std::function<QString()> value;
        bool quoted;
    };
    // Each value is a lambda, so the locale query and the registry read run only for a placeholder
    // the text contains.
    const Placeholder placeholders[] = {
        {QStringLiteral("[WLANGUAGE]"), [] { return QString::number(WindowsLanguageId(QLocale::system().name())); },
         false},
        {QStringLiteral("[INSTLANGUAGE]"), [] { return GetInstallerLanguage(); }, false},
        {QStringLiteral("[ProgramFilesFolder]"),
         [] {
             // A registry path, written as Windows writes it.
             return ExcludeTrailingSeparators(ForeignPathToLocal(ReadMachineRegistryString(
                 QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), QStringLiteral("ProgramFilesDir"))));
         },
         true},
        {QStringLiteral("[InstallFolder]"), [&configurationFile] { return ExtractFilePath(configurationFile); },
         true},
    };
    QString result;
    for (const Placeholder &placeholder : placeholders) {
        if (!variable.contains(placeholder.name))
            continue;
        const QString value = placeholder.value();
        // The language values are a number and "EN", so only the two folder rows carry the quoted
        // flag.
        if (placeholder.quoted && NeedsQuotes(value))
            result = Quoted(QString(variable).replace(placeholder.name, EscapeQuotes(value)));
        else
            result = QString(variable).replace(placeholder.name, value);
    }
    return result;
}

bool CheckInstallerCondition(const QString &condition)
{
    // Example: "SELECTMODE=VOLL OR SELECTMODE=CD" first sets true and then false, because the CD
    // test comes last. A text naming neither stays false.
    bool result = false;
    if (condition.contains(QLatin1String("SELECTMODE=VOLL")))
        result = true;
    if (condition.contains(QLatin1String("SELECTMODE=CD")))
        result = false;
    return result;
}
