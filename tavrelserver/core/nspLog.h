#pragma once
// Console and log-file output.

#include <cstdio>

// Prints to the console when verbose or `force`; writes to the log file whenever it is open.
void lprintf(bool force, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Opens the log file for appending: 0, or -1 when it cannot be opened.
int NspOpenLogFile(const char* name);
void NspCloseLogFile();
