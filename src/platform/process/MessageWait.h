#pragma once

#include <functional>

// Processes the thread's events while keepWaiting() holds, sleeping in between until the
// next event arrives (a launcher's event, a click, a repaint), so a long wait costs no
// processor time. Returns false when limitMs (negative: no limit) passed first.
bool ProcessMessagesWhile(const std::function<bool()> &keepWaiting, int limitMs);
