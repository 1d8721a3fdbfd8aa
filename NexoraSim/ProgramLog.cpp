/*
 * Builds time-stamped lines and appends them to the log file that the shared settings name.
 * WriteProgramLog asks for that name on each call, and the file is opened and closed for each
 * text, so nothing is held between lines.
 */
#include "NexoraSim/ProgramLog.h"

#include "platform/kernel/FolderPath.h"
#include "instlib/app/OvoApp.h"
#include "platform/kernel/Names.h"

#include <cstdio>

namespace nexora {

std::string LogFolder() { return platform::MapFixedFolder("C:\\Veltrane\\Log\\"); }

std::string LogFileNameFor(unsigned instance) {
  if (instance == 0) return LogFolder() + "LogFile.log";
  return LogFolder() + "LogFile-Instance" + std::to_string(instance) + ".log";
}

std::string ProgramLogFileName() {
  const COvoApp* app = GetOvoApp();
  if (!app) return LogFolder();
  CString name;
  app->GetGlobalProfileString(name, "", "Log File Name", LogFolder().c_str());
  // A stored but empty name counts as no name.
  return name.IsEmpty() ? LogFolder() : std::string(name.c_str());
}

std::string LogTimeStamp(std::time_t when, const char* separator) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[64];
  // With a four-digit year this gives 19 characters, well within the buffer.
  std::strftime(buffer, sizeof buffer, "%m/%d/%Y\t%H:%M:%S", &local);
  return std::string(buffer) + separator;
}

bool AppendToLogFile(const std::string& fileName, const std::string& text) {
  // Empty text succeeds before the disk is touched: neither folder nor file is created.
  if (text.empty()) return true;
  platform::CreateDirectoryPath(fileName);
  std::FILE* file = std::fopen(fileName.c_str(), "a+");
  if (!file) return false;  // a folder (the default name) or an unwritable place
  std::fputs(text.c_str(), file);
  return std::fclose(file) == 0;
}

void WriteProgramLog(const std::string& text) {
  AppendToLogFile(ProgramLogFileName(), LogTimeStamp(std::time(nullptr)) + "Nexora: " + text + "\r\n");
}

}  // namespace nexora
