#pragma once
// The stand-in playback that the stand-in device layer drives, until the host's device
// layer and file playback replace both.

// Opens the source (the stand-in plays its synthetic signal whatever the name): 1.
int FileInit(const char* fileName);
// Produces one record at the write index, unless the ring has no room (then counted).
void FileSample();
void FileReset();
void FileShutdown();
