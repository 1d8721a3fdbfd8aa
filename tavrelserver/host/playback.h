#pragma once
// What the device layer uses of the file playback (data-source kind 1).

// Opens the set of the path (null: none, paused): 1 when something plays, else 0.
int FileInit(const char* fileName);
// Writes one sample record at the write index (once per sample-clock event).
void FileSample();
// Restarts the played range (both resets).
void FileReset();
void FileShutdown();
// Queues the list entries the listing thread found: whether a listing is still under way.
bool PlaybackServeListing();
// Whether a listing is under way or has entries not yet queued.
bool ListingBusy();
// Queues the playback state report of the whole-configuration reply.
void TavrelFileSendMainConfigPkt();
