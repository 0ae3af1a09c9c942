#pragma once

#include "config/IZavConfigNat.h"

#include <exception>

// Runs work inside a BeginUpdate/EndUpdate bracket of configuration. The bracket is
// closed also when work raises; the outermost close saves the document, so changes made
// before the failure still reach the disk. The failure of work is what propagates: a
// save that fails while closing after it is not allowed to hide the cause.
template <typename Work>
void InUpdateBracket(IZavConfigNat &configuration, Work &&work)
{
    // Outside the guard: a BeginUpdate that failed opened no bracket to close.
    configuration.BeginUpdate();
    try {
        work();
    } catch (...) {
        try {
            configuration.EndUpdate();
        } catch (const std::exception &) {
        }
        throw;
    }
    configuration.EndUpdate();
}
