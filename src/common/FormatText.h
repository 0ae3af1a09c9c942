#pragma once

#include <QString>
#include <QStringList>

// Fills the placeholders of a (translated) message text in order: each "%s" or "%d"
// takes the next value, "%%" stands for one "%". Text inserted for a placeholder is
// never searched again, so a value holding "%s" stays as it is. A placeholder without
// a value is kept as written; values beyond the placeholders are ignored. Numbers are
// passed as text (QString::number), as the messages show them.
QString FormatText(const QString &pattern, const QStringList &values);
