#pragma once
// The program launcher: every program of the suite (and three of the maker's own) by
// number, a presence test next to the running program, and starting a program with the
// standard options.
//
// Programs are started only from the folder of the running program, by absolute path and
// with an argument vector: never through a shell or PATH. The installed files carry the
// table's names without ".exe", matched without regard to case ("Levelgate.exe" is the
// file Levelgate, "TavrelGui.exe" the file TavrelGUI).

#include "platform/kernel/Process.h"

#include <memory>
#include <string>
#include <vector>

constexpr int qzLAUNCHER_PROGRAM_COUNT = 20;
constexpr unsigned qzLAUNCH_NO_NUMBER = 0xFFFFFFFFu;

enum qzLaunchMode : int {
  qzLAUNCH_NORMAL = 0,
  qzLAUNCH_BACKGROUND = 1,  // " --background": a test run by the diagnostics chain
  qzLAUNCH_SPECIAL = 2,     // " --special": the special run of the impedance test
};

// The table's file name of a program id ("Single.exe"), or null outside 0..19.
const char* qzGetProgramFileName(int programId);

// The argument vector of a launch: the program's name (file name without ".exe"), the
// number, the mode option, "--instance N" for instances above 0, then each extra
// argument as one element. Empty for an id outside the table.
std::vector<std::string> qzBuildLaunchArguments(int programId, unsigned number, int mode, int instance,
                                                const std::vector<std::string>& extra = {});

// The path of a table file name in a folder: the entry whose name equals the name without
// ".exe" regardless of case. Empty when there is none, or when the name is not a plain
// file name (no folders, no "." or "..").
std::string qzFindProgramFile(const std::string& folder, const std::string& fileName);

// True when the file can be opened for reading in the running program's folder.
bool ProgramFileExists(const char* fileName);
bool ProgramFileExistsIn(const std::string& folder, const char* fileName);
bool IsProgramInstalled(int programId);

// Starts a program of the table from the running program's folder. Null on failure, with
// errno set (ENOENT, the "file not found" code 2, for an id outside the table or an
// absent program). The caller owns the handle: it polls, waits for or terminates the
// program through it; dropping it never leaves a zombie. The program's standard error is
// `standardError` when that is a descriptor (platform::CapturedOutput), else the caller's.
std::unique_ptr<platform::ChildProcess> LaunchProgram(int programId, unsigned number, int mode, int instance,
                                                      const std::vector<std::string>& extra = {});
std::unique_ptr<platform::ChildProcess> LaunchProgramFrom(const std::string& folder, int programId, unsigned number,
                                                          int mode, int instance,
                                                          const std::vector<std::string>& extra = {},
                                                          int standardError = -1);
