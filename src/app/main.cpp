// The updater: reads its job, shows its window and runs the update from the window's
// start timer. The exit code is 0 only after a complete, successful update.
#include "app/CheckSystemRequirements.h"
#include "app/ProgramInfo.h"
#include "app/TFormQXUpdater.h"
#include "update/UpdateJob.h"
#include "ui/dialogs/ExceptionReport.h"
#include "ui/forms/THVApplication.h"
#include "ui/theme/ProgramTheme.h"

#include <cstdio>

// The program's file version, read like any other file's (GetFileVersionText).
// QX_FILE_VERSION comes from the project version of the build.
__attribute__((section(".qxversion"), used)) static const char kFileVersion[] = "FileVersion=" QX_FILE_VERSION;

int main(int argc, char **argv)
{
    // The job file rule looks at the arguments as the process received them:
    // QApplication removes the options it knows ("-platform offscreen", "-reverse").
    const QStringList arguments = ArgumentsAsReceived(argc, argv);
    // "--version" and "--help" answer before any window or display is needed.
    if (const std::optional<QString> information = InformationRequestText(arguments)) {
        const QByteArray text = information->toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }
    // Without a display (silent runs as a service, CI) the window lives off screen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before the application and any window: the exception report, then the colour
    // theme when its files are present.
    InstallExceptionReport();
    LoadProgramTheme();

    THVApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxupdater"));
    QApplication::setApplicationDisplayName(QStringLiteral("QUORVEX Update"));
    ApplyProgramTheme();

    int exitCode = 1;
    // A system that cannot run the program ends it before the window exists.
    if (CheckSystemRequirements(arguments)) {
        try {
            TFormQXUpdater form(arguments);
            form.show();
            app.exec();
            exitCode = form.ExitCode();
        } catch (const std::exception &e) {
            // The window could not be created (no temporary folder, for one): reported,
            // and the run ends as not complete.
            HandleException(e);
        }
    }
    UnloadProgramTheme();
    UninstallExceptionReport();
    return exitCode;
}
