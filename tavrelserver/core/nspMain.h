#pragma once
// Start-up and shut-down of TavrelServer.

// The whole program: start, processing loop, exit status.
int NspMain(int argc, char** argv);

// Parses the command line into g_params: -1 to go on, else the exit status.
int NspParseCommandLine(int argc, char** argv);
void show_usage_screen();

// The default configuration, the signal chain's start and the data source: 0, or 1 when
// the source cannot be opened (its message printed). Again after the playback opened a file.
int initModules();

// Releases the data source and the image and prints the statistics.
void shutdown_nsp();
