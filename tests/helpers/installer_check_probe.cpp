// Test helper: checks one installer entry's prerequisites as the installer run does and
// prints each reported line, then "met" or "not met". Used to see the checks of a user
// without administrator rights.
//   installer_check_probe INSTALLEXE FOLDER NEEDADMIN(0|1) [EN-NAME]
#include "common/ProgressLevel.h"
#include "tasks/InstallerPrerequisites.h"
#include "tasks/TZavExtInstList.h"
#include "tasks/TZavExtInstall.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 64;
    auto entry = std::make_unique<TZavExtInstall>();
    entry->InstallExe = entry->InstallExePath = QString::fromLocal8Bit(argv[1]);
    entry->NeedIEVer = QStringLiteral("4.0");
    entry->NeedBSVer = QStringLiteral("Win98");
    entry->NeedAdmin = std::strcmp(argv[3], "1") == 0;
    if (argc >= 5)
        entry->InstName.SetText(QStringLiteral("EN"), QString::fromLocal8Bit(argv[4]));
    TZavExtInstList catalogue;
    catalogue.Add(std::move(entry));
    QString path;
    const InstallerCheckOptions options{.folder = QString::fromLocal8Bit(argv[2]), .language = QStringLiteral("EN")};
    const bool met = CheckInstaller(catalogue, 0, options, path, [](const QString &text, int level) {
        std::printf("%s%s\n", level == plError ? "[E] " : "", text.toUtf8().constData());
    });
    std::printf("%s\n", met ? "met" : "not met");
    return 0;
}
