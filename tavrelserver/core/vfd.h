#pragma once
// The emulated front-panel display: two lines of 20 characters, shown on the console.

int VfdInitialize();
// A line that is not empty and has at most 20 characters replaces its half of the display;
// a null, empty or longer line leaves its half. The display is printed when it changed.
void VfdWrite(const char* line1, const char* line2);
void VfdShutdown();

// The 40 characters shown last (for tests).
const char* VfdText();
