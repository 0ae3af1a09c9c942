#pragma once

#include "platform/process/THVStartExtPrg.h"

// Stops a launcher when the guard goes out of scope, also when an exception leaves the
// scope: the program it waits for is closed or killed then (poForceExit).
class LauncherStopGuard
{
public:
    explicit LauncherStopGuard(THVStartExtPrg &launcher) : m_launcher(launcher) {}
    ~LauncherStopGuard() { m_launcher.Stop(); }
    LauncherStopGuard(const LauncherStopGuard &) = delete;
    LauncherStopGuard &operator=(const LauncherStopGuard &) = delete;

private:
    THVStartExtPrg &m_launcher;
};
