/*
 * Only stores its three values; the QObject parent ties its lifetime to the owner.
 */
#include "ui/forms/TUebersetzungsobject.h"

TUebersetzungsobject::TUebersetzungsobject(QObject *owner, const QString &propertyName, int entryNumber,
                                           const QString &sourceText)
    : QObject(owner), m_propertyName(propertyName), m_entryNumber(entryNumber), m_sourceText(sourceText)
{
}
