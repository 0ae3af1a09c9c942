#pragma once

#include "tasks/IUpdateReporter.h"

// A reporter for benchmarks: takes every line and result and shows nothing, so that only
// the work itself is timed.
class SilentReporter : public IUpdateReporter
{
public:
    void AddProgressLine(const QString &, int) override {}
    void ReportResult(bool, const QString &) override {}
    void ReportException(const std::exception &) override {}
    void CloseUpdater() override {}
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
};
