#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// "qxupdater --version" and "qxupdater --help", each given as the only argument: the
// text to print on standard output before the program ends with exit code 0. Any other
// command line (also these words beside further arguments) is an update run and gives
// nothing, so the job file rule stays as it is.
std::optional<QString> InformationRequestText(const QStringList &arguments);

// The program's own file version, as its ".qxversion" section carries it.
QString ProgramVersionText();
