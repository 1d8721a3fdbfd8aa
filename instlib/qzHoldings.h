#pragma once
// What the programs of an instance hold of it beside the status buffer: their shares of
// the recording block and their workspace entries. The status buffer keeps the counter
// and the table as every program reads them. Beside them, qzRaise/LowerRecordingBlock and
// qzSet/ClearWorkspaceWindow on the status buffer of an attached instance keep a record
// of what the calling process holds, locked by it for its life (platform::HeldRecord). A
// program that ends without giving back what it held (killed) leaves its record behind,
// and whoever notices first gives it back: the main program's slow sweep, File before it
// refuses a recording, the next creator of the instance. The channel settings a test keeps
// for the user go back the same way (qzKeptSettings.h).

// Gives back what programs that have ended held of the instance open in this process as
// `instance`: lowers the recording block by their shares and frees their workspace
// entries, and sends back the channel settings that electrode tests kept for the user
// (qzKeptSettings.h). What a running program holds is never touched, and a share or an
// entry is given back once. Returns the number of ended programs' records that went.
int qzReleaseHoldingsOfEndedPrograms(unsigned instance);
