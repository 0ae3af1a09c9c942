#pragma once

#include <QString>

// The start-up check of the whole program: a system older than Windows 2000 in the
// Windows version table (numbers 1-9), or an Internet Explorer older than 5.0 (or none),
// cannot run it. Returns the text to show (two lines joined by CR LF, not translated),
// or empty text when the system meets the requirements. Registry values of the wrong
// type raise.
QString SystemRequirementsProblem();
