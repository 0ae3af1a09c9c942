#include "text/translation/Translation.h"

#include "text/translation/ILanguagePluginManager.h"

#include <QStringDecoder>
#include <QVarLengthArray>

namespace {

const QString kMarker = QStringLiteral("!!");

QString &CurrentLanguage()
{
    static QString language = QStringLiteral("DE");
    return language;
}

ILanguagePluginManager *g_manager = nullptr;

// The text for a German key (a marked source without its marker). A translated text is
// the plugin's own string, shared rather than copied.
QString TranslateKey(QStringView germanKey)
{
    if (!g_manager)
        return germanKey.toString();
    const int entry = g_manager->FindEntry(germanKey);
    if (entry < 1)
        return germanKey.toString();
    const QString &language = CurrentLanguage();
    QString answer = g_manager->GetText(language, entry);
    return IsMissingTextAnswer(answer, language) ? germanKey.toString() : answer;
}

QString DefaultTextHook(const QString &source)
{
    if (!source.startsWith(kMarker))
        return source;
    return TranslateKey(QStringView(source).mid(2));
}

// Restores the current language when a call with an explicit language ends,
// also when the hook throws.
class LanguageRestorer
{
public:
    explicit LanguageRestorer(const QString &language) : m_previous(GetLanguage())
    {
        SetLanguage(language);
    }
    ~LanguageRestorer() { SetLanguage(m_previous); }
    LanguageRestorer(const LanguageRestorer &) = delete;
    LanguageRestorer &operator=(const LanguageRestorer &) = delete;

private:
    QString m_previous;
};

} // namespace

void SetLanguage(const QString &language)
{
    CurrentLanguage() = language;
}

QString GetLanguage()
{
    return CurrentLanguage();
}

bool IsMissingTextAnswer(const QString &answer, const QString &language)
{
    const qsizetype marks = answer.size() - language.size();
    if (marks < 1 || marks > 2 || !answer.startsWith(language))
        return false;
    return answer.at(language.size()) == QLatin1Char('?') && answer.back() == QLatin1Char('?');
}

TextHook CurrentTextHook()
{
    return &DefaultTextHook;
}

QString TranslateTextW(const QString &source, const QString &language)
{
    if (language.isEmpty())
        return CurrentTextHook()(source);
    LanguageRestorer restorer(language);
    return CurrentTextHook()(source);
}

QString TranslateText(const char *source, const QString &language)
{
    // The program's marked literals, in the current language: the key is decoded into
    // a buffer on the stack, so a translated text costs no allocation at all.
    if (source && source[0] == '!' && source[1] == '!' && language.isEmpty()) {
        const QByteArrayView key(source + 2);
        QStringDecoder decoder(QStringDecoder::Utf8);
        QVarLengthArray<QChar, 256> buffer(decoder.requiredSpace(key.size()));
        const QChar *end = decoder.appendToBuffer(buffer.data(), key);
        return TranslateKey(QStringView(buffer.data(), end - buffer.data()));
    }
    return TranslateTextW(QString::fromUtf8(source), language);
}

QString TranslateText(const QByteArray &source, const QString &language)
{
    return TranslateTextW(QString::fromUtf8(source), language);
}

void RegisterLanguagePluginManager(ILanguagePluginManager *manager)
{
    g_manager = manager;
    if (g_manager)
        g_manager->LoadPlugins();
}

ILanguagePluginManager *RegisteredLanguagePluginManager()
{
    return g_manager;
}
