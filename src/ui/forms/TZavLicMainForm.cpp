#include "ui/forms/TZavLicMainForm.h"

#include "common/HVException.h"
#include "config/TZavConfigExe.h"
#include "platform/files/FileServices.h"
#include "platform/system/SystemFileSystem.h"
#include "platform/system/SystemFile.h"
#include "text/registry/UserRegistry.h"
#include "text/translation/THVLPluginManager.h"
#include "text/translation/Translation.h"
#include "ui/dialogs/ConfigStoreDialogs.h"
#include "ui/dialogs/ShowMessageDialog.h"
#include "ui/forms/TranslateComponent.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// What a new settings document holds: the declaration and the empty root element.
const char kEmptySettings[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<HALVREN Version=\"1.1\">\r\n"
                              "</HALVREN>\r\n";

const QString kLastFile = QStringLiteral("LastFile");

} // namespace

TZavLicMainForm::TZavLicMainForm(QWidget *owner, Qt::WindowFlags flags) : TZavForm(owner, flags)
{
    // From the main window on, the configuration store's errors and messages reach the
    // user (its own settings document's included).
    InstallConfigStoreDialogs();
}

TZavLicMainForm::~TZavLicMainForm()
{
    if (RegisteredLanguagePluginManager() == m_pluginManager)
        RegisterLanguagePluginManager(nullptr);
    delete m_pluginManager;
    m_pluginManager = nullptr;
    const QString settingsFile = m_settingsFile;
    delete m_config;
    m_config = nullptr;
    // A file that cannot be deleted stays; nothing to tell anyone at this point.
    if (!SettingsInUserFolder && !settingsFile.isEmpty())
        DeleteFile(settingsFile);
    UninstallConfigStoreDialogs();
}

TZavConfigExe *TZavLicMainForm::GetConfig()
{
    return m_config ? m_config : TZavForm::GetConfig();
}

THVLPluginManager *TZavLicMainForm::GetPluginManager()
{
    return m_pluginManager ? m_pluginManager : TZavForm::GetPluginManager();
}

void TZavLicMainForm::DoCreate()
{
    TZavForm::DoCreate();
    CreatePluginManager();
    OpenSettingsDocument();
    ApplyViewerLanguage();
    TranslateComponent(this);
}

void TZavLicMainForm::CreatePluginManager()
{
    m_pluginManager = new THVLPluginManager(this);
    m_pluginManager->Folder = PluginFolder;
    if (!ProgramTypeName.isEmpty())
        m_pluginManager->FileName = ProgramTypeName + QLatin1Char('_');
    m_pluginManager->OnLoadError = [this](const QString &message) { ReportPluginLoadError(message); };
    RegisterLanguagePluginManager(m_pluginManager);
}

void TZavLicMainForm::ReportPluginLoadError(const QString &message)
{
    ShowError(message);
}

QString TZavLicMainForm::UserFolderSettingsFile() const
{
    const QString program = QCoreApplication::applicationName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty() || !FolderExists(folder))
        folder = SystemFallbackFolder();
    return folder + QLatin1Char('/') + program + QLatin1Char('/') + program + QStringLiteral(".xml");
}

// A new, empty settings document under a name nobody had: created exclusively, so
// neither an existing file nor a link planted under the name is ever written.
QString TZavLicMainForm::NewSettingsFile()
{
    SystemFile file;
    const QString name = CreateUniqueFile(GetTempFolder(), QStringLiteral("xml"), file);
    if (name.isEmpty() || !file.Write(QByteArray(kEmptySettings))) {
        if (!name.isEmpty())
            DeleteFile(name);
        throw HVException(QStringLiteral("Cannot write to temp-directory: ") + GetTempFolder());
    }
    return name;
}

void TZavLicMainForm::OpenSettingsDocument()
{
    m_config = new TZavConfigExe(this);
    m_config->SetRegistryBaseKey(RegistryKeyPath);
    m_config->SetToolMode(true);
    m_settingsFile = SettingsInUserFolder ? UserFolderSettingsFile() : NewSettingsFile();

    try {
        m_config->LoadFromFile(m_settingsFile, false);
    } catch (const std::exception &) {
        // Opened once more below; a second failure is the caller's.
    }
    if (!m_config->IsLoaded()) {
        DeleteFile(m_settingsFile);
        if (!SettingsInUserFolder) {
            const QString previous = m_settingsFile;
            m_settingsFile.clear();
            SystemFile file;
            if (!file.Open(previous, SystemFile::Mode::CreateNew, nullptr, SystemFile::Locking::ByAccess, 0600) ||
                !file.Write(QByteArray(kEmptySettings)))
                throw HVException(QStringLiteral("Cannot write to temp-directory: ") + GetTempFolder());
            m_settingsFile = previous;
        }
        m_config->LoadFromFile(m_settingsFile, true);
    }
    // Both values in one save: each save of a document flushes it to the disk, and this
    // one is written at every start of the program, before its window shows.
    m_config->BeginUpdate();
    try {
        m_config->WriteValue(QString(), QStringLiteral("Type"), ProgramTypeName);
        m_config->WriteStringList(QStringLiteral("VIEWER\\LANGUAGES"), {QStringLiteral("DE"), QStringLiteral("EN")});
    } catch (...) {
        // The failure of a write is what propagates, not one of the closing save.
        try {
            m_config->EndUpdate();
        } catch (const std::exception &) {
        }
        throw;
    }
    m_config->EndUpdate();
}

void TZavLicMainForm::SaveLastFile(TZavConfigExe &document)
{
    WriteUserRegistryString(RegistryKeyPath, kLastFile, document.GetFileName());
}

void TZavLicMainForm::RememberLastFile(TZavConfigExe &document)
{
    SaveLastFile(document);
}

void TZavLicMainForm::DoShow()
{
    if (SettingsInUserFolder && m_config) {
        RememberLastFile(*m_config);
    } else if (!RegistryKeyPath.isEmpty()) {
        // Without a key path (the updater) there is no value to read: the hive's root
        // holds none.
        const QString lastFile = ReadUserRegistryString(RegistryKeyPath, kLastFile, QString());
        if (!lastFile.isEmpty() && FileExists(lastFile)) {
            TZavConfigExe document;
            document.LoadFromFile(lastFile, false);
            RememberLastFile(document);
            setWindowTitle(ProgramTypeName + QStringLiteral(" - ") + lastFile);
        }
    }
    TZavForm::DoShow();
}

void TZavLicMainForm::closeEvent(QCloseEvent *event)
{
    TZavForm::closeEvent(event);
    if (event->isAccepted() && SettingsInUserFolder && m_config)
        SaveLastFile(*m_config);
}
