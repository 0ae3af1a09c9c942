#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TZavExtInstall;
class TZavExtInstList;

// Receives each unmet prerequisite as an error line (text, level).
using TPrerequisiteReport = std::function<void(const QString &text, int level)>;

// Where an installer's program file is looked for, and how its name is reported.
struct InstallerCheckOptions {
    QString folder;   // the configuration document's folder
    QString language; // the language of the entry's name in the reports
    // Take the program from folder unless the entry asks for a copy (CopyInstToTemp);
    // otherwise copyAlways also makes the copy.
    bool preferFolder = false;
    bool copyAlways = false;
    QStringList *copiedFiles = nullptr; // receives the copies made in the temporary folder
};

// Checks every prerequisite of the catalogue's entry index (Internet Explorer, .NET, Java
// and Windows versions, administrator rights, a program file that can be found) and
// reports each unmet one, all of them, before it returns. True when the index is valid
// and all are met; installerPath is what LocateInstaller found.
bool CheckInstaller(const TZavExtInstList &catalogue, int index, const InstallerCheckOptions &options,
                    QString &installerPath, const TPrerequisiteReport &report);

// Where the entry's program file is: options.folder joined with InstallExe, or the copy in
// the temporary folder (CopyInstToTemp, or copyAlways when not preferFolder). False with an
// empty path for an absolute InstallExe (installers run only from where the update put
// them); false with the path when no regular file is there. A symbolic link does not
// count: it is not what the update brought, and the updater may run as root.
bool LocateInstaller(const TZavExtInstall &entry, const InstallerCheckOptions &options, QString &installerPath);

// The staged copy of the entry's program (beside the updater). With CopyInstToTemp and a
// list for copied files, the files of the program's folder are copied into a new private
// folder of this run in the temporary folder (mkdtemp, only the owner may enter), each
// copy appended to the list, and that copy of the program is the result. Nothing found
// in the temporary folder is ever used unless this run put it there; without a list the
// private folder stays empty, is removed, and the staged copy is the result.
QString CopyInstallerToTemp(const TZavExtInstall &entry, QStringList *copiedFiles);
