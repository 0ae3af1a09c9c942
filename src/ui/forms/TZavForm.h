#pragma once

#include "ui/forms/THVFormWithDLLSupport.h"

#include <QString>
#include <functional>

class TZavConfigExe;
class THVLPluginManager;

// The product's window base: a window reaches the settings document and the language
// plugin manager through its owner chain (the Qt parent chain), so dialogs owned by
// the main window use the main window's.
class TZavForm : public THVFormWithDLLSupport
{
    Q_OBJECT
public:
    explicit TZavForm(QWidget *owner = nullptr, Qt::WindowFlags flags = Qt::Window);

    // Stores a boolean option (true after creation) and returns it.
    virtual bool SetOption(bool value);
    // Shows a text in a panel of the window's status bar; without one, the owner does.
    virtual void SetStatusText(const QString &text, bool isHtml, int panelIndex);
    // Fires OnNotify.
    virtual void DoNotify(int value);
    // The own settings document, else the owner chain's. Raises HVException
    // "Kann kein gültiges ZavConfig-Object ermitteln" when there is none.
    virtual TZavConfigExe *GetConfig();
    // The own user settings, else the owner chain's. Raises HVException
    // "Kein gueltiges ZavUserSettings-Objekt" when there are none.
    virtual QObject *GetUserSettings();
    // The owner chain's plugin manager. Raises HVException
    // "Kann kein gültiges ZavHVL -Object ermitteln" when there is none.
    virtual THVLPluginManager *GetPluginManager();
    // Makes the settings document's viewer language the current language.
    virtual void ApplyViewerLanguage();
    virtual QString GetDatabaseLanguage();
    virtual QString GetDocumentationLanguage();
    // Shows or hides the window's busy indicator; without one, the owner does.
    virtual void ShowBusyIndicator(bool busy);
    virtual void ForwardToOwner(int first, int second);

    TZavConfigExe *OwnConfig = nullptr;
    QObject *OwnUserSettings = nullptr;
    int StatusPanelIndex = -1; // -1: the panel is chosen automatically
    std::function<void(int value)> OnNotify;

protected:
    // The nearest TZavForm among the owners, or null.
    TZavForm *OwnerForm() const;

private:
    bool m_option = true;
};
