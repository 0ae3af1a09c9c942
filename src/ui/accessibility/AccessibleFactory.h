#pragma once

// Makes the program's own controls (the title banner, the progress bar, the task
// dialog's texts) and its top-level windows known to assistive technology, through Qt's
// accessibility framework (which speaks AT-SPI on Linux desktops). Once per program;
// before the first window is shown, since Qt keeps an interface once it was made.
void InstallAccessibleFactory();
