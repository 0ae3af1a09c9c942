#include "ui/theme/ProgramTheme.h"

#include "platform/files/FileServices.h"
#include "platform/system/CodePage.h"
#include "platform/system/SystemFile.h"
#include "text/ini/TBiggerIniFile.h"

#include <QApplication>
#include <QPalette>
#include <array>
#include <cstdio>

namespace {

constexpr const char *kKeys[kThemeColorCount] = {
    "COLOR_SCROLLBAR", "COLOR_BACKGROUND", "COLOR_ACTIVECAPTION", "COLOR_INACTIVECAPTION", "COLOR_MENU",
    "COLOR_WINDOW", "COLOR_WINDOWFRAME", "COLOR_MENUTEXT", "COLOR_WINDOWTEXT", "COLOR_CAPTIONTEXT",
    "COLOR_ACTIVEBORDER", "COLOR_INACTIVEBORDER", "COLOR_APPWORKSPACE", "COLOR_HIGHLIGHT", "COLOR_HIGHLIGHTTEXT",
    "COLOR_BTNFACE", "COLOR_BTNSHADOW", "COLOR_GRAYTEXT", "COLOR_BTNTEXT", "COLOR_INACTIVECAPTIONTEXT",
    "COLOR_BTNHIGHLIGHT", "COLOR_3DDKSHADOW", "COLOR_3DLIGHT", "COLOR_INFOTEXT", "COLOR_INFOBK", "-NOT USED-",
    "COLOR_HOTLIGHT", "COLOR_GRADIENTACTIVECAPTION", "COLOR_GRADIENTINACTIVECAPTION", "COLOR_MENUHILIGHT",
    "COLOR_MENUBAR", "COLOR_THEMEMAIN", "COLOR_THEMEMAINTEXT", "COLOR_HIGHLIGHT2", "COLOR_HIGHLIGHT2TEXT",
    "COLOR_EDITCTRLHIGHLIGHT", "COLOR_ERRORINDICATION", "COLOR_HOTLIGHT2", "COLOR_HOTLIGHT2TEXT"};

// The built-in defaults of the program's own indices; 0: the platform's colour.
constexpr quint32 kDefaults[kThemeColorCount] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    7419904,  // COLOR_THEMEMAIN: red 0, green 56, blue 113
    16777215, // COLOR_THEMEMAINTEXT: white
    7661561,  // COLOR_HIGHLIGHT2: red 249, green 231, blue 116
    0,        // COLOR_HIGHLIGHT2TEXT: the platform's answer
    255, 255, // COLOR_EDITCTRLHIGHLIGHT, COLOR_ERRORINDICATION: red
    7661561,  // COLOR_HOTLIGHT2
    255};     // COLOR_HOTLIGHT2TEXT: red

// The palette role that shows each system colour index on this platform (the system
// colours of the indices without a role are 0, as Windows answers for undefined ones).
struct RoleOfIndex
{
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};
constexpr RoleOfIndex kRoles[] = {
    {15, QPalette::All, QPalette::Window},     {15, QPalette::All, QPalette::Button},
    {5, QPalette::All, QPalette::Base},        {24, QPalette::All, QPalette::ToolTipBase},
    {8, QPalette::All, QPalette::WindowText},  {8, QPalette::All, QPalette::Text},
    {18, QPalette::All, QPalette::ButtonText}, {13, QPalette::All, QPalette::Highlight},
    {14, QPalette::All, QPalette::HighlightedText}, {16, QPalette::All, QPalette::Dark},
    {16, QPalette::All, QPalette::Mid},        {20, QPalette::All, QPalette::Light},
    {21, QPalette::All, QPalette::Shadow},     {22, QPalette::All, QPalette::Midlight},
    {23, QPalette::All, QPalette::ToolTipText}, {26, QPalette::All, QPalette::Link},
    {17, QPalette::Disabled, QPalette::Text},  {17, QPalette::Disabled, QPalette::WindowText},
    {17, QPalette::Disabled, QPalette::ButtonText},
};

// Files larger than this are no style sheet of ours.
constexpr qint64 kMaxStyleSheetSize = 1 << 20;

struct Theme
{
    std::array<quint32, kThemeColorCount> table{};
    std::array<bool, kThemeColorCount> fromMap{}; // set by the map or a built-in default
    bool colorMap = false;
    QString styleSheet;
    bool applied = false;
};
Theme g_theme;

quint32 ToColorValue(const QColor &color)
{
    return quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
}

QColor FromColorValue(quint32 value)
{
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

// The platform's colour of an index: what its palette shows in that role, 0 otherwise.
quint32 PlatformColor(int index)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return 0;
    const QPalette palette = QGuiApplication::palette();
    for (const RoleOfIndex &entry : kRoles)
        if (entry.index == index)
            return ToColorValue(palette.color(entry.group == QPalette::All ? QPalette::Active : entry.group, entry.role));
    return 0;
}

void ReadColorMap(const QString &path)
{
    try {
        TBiggerIniFile map(path);
        for (int i = 0; i < kThemeColorCount; ++i) {
            // Where the map gives no valid number: the built-in default, else the
            // platform's colour (filled in once the application exists).
            const qint32 missing = kDefaults[i] != 0 ? qint32(kDefaults[i]) : -1;
            const qint32 value = map.ReadInteger(QStringLiteral("Colormap"), QLatin1String(kKeys[i]), missing);
            g_theme.fromMap[size_t(i)] = value != -1 || kDefaults[i] != 0;
            g_theme.table[size_t(i)] = value == -1 ? kDefaults[i] : quint32(value) & 0x00FFFFFF;
        }
        g_theme.colorMap = true;
    } catch (const std::exception &e) {
        // An unreadable colour map must not keep the program from starting.
        std::fprintf(stderr, "HVTheme.ini ignored: %s\n", e.what());
        g_theme = Theme();
    }
}

void ReadStyleSheet(const QString &path)
{
    if (!FileExists(path) || GetFileSize64(path) > kMaxStyleSheetSize)
        return;
    SystemFile file;
    QByteArray bytes;
    if (!file.Open(path, SystemFile::Mode::Read) || !file.ReadAll(bytes))
        return;
    // Only readable text is a style sheet (a binary visual style file is not).
    QString text;
    if (bytes.contains('\0') || !DecodeUtf8Strict(bytes, text))
        return;
    g_theme.styleSheet = text;
}

} // namespace

QString ThemeColorKey(int index)
{
    return index >= 0 && index < kThemeColorCount ? QLatin1String(kKeys[index]) : QString();
}

void LoadProgramTheme(const QString &folder)
{
    g_theme = Theme();
    const QString base = AppendBackslash(folder.isEmpty() ? GetOwnFolder() : folder);
    ReadStyleSheet(base + QStringLiteral("HVTheme.msstyles"));
    const QString map = base + QStringLiteral("HVTheme.ini");
    if (FileExists(map))
        ReadColorMap(map);
}

void ApplyProgramTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    if (g_theme.colorMap) {
        for (int i = 0; i < kThemeColorCount; ++i)
            if (!g_theme.fromMap[size_t(i)])
                g_theme.table[size_t(i)] = PlatformColor(i);
        QPalette palette = QGuiApplication::palette();
        for (const RoleOfIndex &entry : kRoles)
            palette.setColor(entry.group, entry.role, FromColorValue(g_theme.table[size_t(entry.index)]));
        QApplication::setPalette(palette);
    }
    if (!g_theme.styleSheet.isEmpty())
        app->setStyleSheet(g_theme.styleSheet);
    g_theme.applied = true;
}

void UnloadProgramTheme()
{
    if (g_theme.applied && !g_theme.styleSheet.isEmpty())
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            app->setStyleSheet(QString());
    g_theme = Theme();
}

bool ProgramColorMapLoaded()
{
    return g_theme.colorMap;
}

quint32 GetSysColor(int index)
{
    if (index >= 0 && index < kThemeColorCount && g_theme.colorMap)
        return g_theme.table[size_t(index)];
    return PlatformColor(index);
}

QColor ThemeColor(int index)
{
    return FromColorValue(GetSysColor(index));
}
