#pragma once

#include "ui/forms/TZavForm.h"

#include <QString>

// The product's main-window base. Its creation (DoCreate) runs, in this order: the
// window's OnCreate handler; a THVLPluginManager owned by the window, registered with
// the translation (which loads the plugins at once); a settings document (TZavConfigExe
// in tool mode) on a new temporary file; the language from that document; the
// translation of the whole window. Destroying the window frees the plugin manager and
// the settings document and deletes the temporary file.
//
// The temporary file is created exclusively in the temporary folder (never through an
// existing name or link) as twelve digits + ".xml", readable only by its owner.
class TZavLicMainForm : public TZavForm
{
    Q_OBJECT
public:
    explicit TZavLicMainForm(QWidget *owner = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TZavLicMainForm() override;

    TZavConfigExe *GetConfig() override;
    THVLPluginManager *GetPluginManager() override;
    // Writes the document's file name as registry value "LastFile" under RegistryKeyPath.
    virtual void SaveLastFile(TZavConfigExe &document);
    virtual void RememberLastFile(TZavConfigExe &document);

    // The folder searched for language plugins: the program's own folder unless set
    // before DoCreate.
    QString PluginFolder;
    // Empty and false in the updater.
    QString ProgramTypeName;
    QString RegistryKeyPath;
    bool SettingsInUserFolder = false;

    // The settings document's file (empty before creation).
    const QString &SettingsFileName() const { return m_settingsFile; }

protected:
    void DoCreate() override;
    void DoShow() override;
    void closeEvent(QCloseEvent *event) override;
    // A language plugin that failed to load: an error dialog with the message. A window
    // that must not show dialogs (an unattended run) reports it its own way.
    virtual void ReportPluginLoadError(const QString &message);

private:
    void CreatePluginManager();
    void OpenSettingsDocument();
    QString NewSettingsFile();
    QString UserFolderSettingsFile() const;

    THVLPluginManager *m_pluginManager = nullptr;
    TZavConfigExe *m_config = nullptr;
    QString m_settingsFile;
};
