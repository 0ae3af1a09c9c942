/*
 * Finds shared services by walking up the Qt parent chain to the nearest TZavForm. A window's own
 * OwnConfig or OwnUserSettings takes precedence; otherwise the request goes to the owner, and the
 * top of the chain throws HVException when nothing is found.
 */
#include "ui/forms/TZavForm.h"

#include "common/HVException.h"
#include "config/TZavConfigExe.h"

#include <QStatusBar>

TZavForm::TZavForm(QWidget *owner, Qt::WindowFlags flags) : THVFormWithDLLSupport(owner, flags)
{
}

TZavForm *TZavForm::OwnerForm() const
{
    // qobject_cast skips parents that are not TZavForm, such as plain widgets in between.
    for (QObject *owner = parent(); owner; owner = owner->parent())
        if (auto *form = qobject_cast<TZavForm *>(owner))
            return form;
    return nullptr;
}

bool TZavForm::SetOption(bool value)
{
    m_option = value;
    return m_option;
}

void TZavForm::SetStatusText(const QString &text, bool isHtml, int panelIndex)
{
    // The first QStatusBar among the descendants shows the text; only a window without one
    // forwards the text upward.
    if (auto *statusBar = findChild<QStatusBar *>()) {
        statusBar->showMessage(text);
        return;
    }
    if (TZavForm *owner = OwnerForm())
        owner->SetStatusText(text, isHtml, panelIndex);
}

void TZavForm::DoNotify(int value)
{
    if (OnNotify)
        OnNotify(value);
}

TZavConfigExe *TZavForm::GetConfig()
{
    if (OwnConfig)
        return OwnConfig;
    if (TZavForm *owner = OwnerForm())
        return owner->GetConfig();
    throw HVException(QStringLiteral("Kann kein gültiges ZavConfig-Object ermitteln"));
}

QObject *TZavForm::GetUserSettings()
{
    if (OwnUserSettings)
        return OwnUserSettings;
    if (TZavForm *owner = OwnerForm())
        return owner->GetUserSettings();
    throw HVException(QStringLiteral("Kein gueltiges ZavUserSettings-Objekt"));
}

THVLPluginManager *TZavForm::GetPluginManager()
{
    // This base never holds a plugin manager; only an override such as TZavLicMainForm's supplies
    // one.
    if (TZavForm *owner = OwnerForm())
        return owner->GetPluginManager();
    throw HVException(QStringLiteral("Kann kein gültiges ZavHVL -Object ermitteln"));
}

void TZavForm::ApplyViewerLanguage()
{
    GetConfig()->ApplyViewerLanguage();
}

QString TZavForm::GetDatabaseLanguage()
{
    // Unlike GetConfig, the owner is asked first, so the config at the top of the chain decides
    // the language.
    if (TZavForm *owner = OwnerForm())
        return owner->GetDatabaseLanguage();
    return GetConfig()->GetDatabaseLanguage();
}

QString TZavForm::GetDocumentationLanguage()
{
    if (TZavForm *owner = OwnerForm())
        return owner->GetDocumentationLanguage();
    return GetConfig()->GetDocumentationLanguage();
}

void TZavForm::ShowBusyIndicator(bool busy)
{
    // At the top of the chain the call does nothing.
    if (TZavForm *owner = OwnerForm())
        owner->ShowBusyIndicator(busy);
}

void TZavForm::ForwardToOwner(int first, int second)
{
    if (TZavForm *owner = OwnerForm())
        owner->ForwardToOwner(first, second);
}
