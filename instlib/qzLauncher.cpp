/*
 * Turns a program id into a file on disk and then into a child process. The id picks a name from a
 * fixed table, qzFindProgramFile looks for that name in one folder, and LaunchProgramFrom hands
 * the path found and an argument vector to platform::SpawnProgram. The presence tests go through
 * the same lookup. Nothing is remembered between calls: the folder is looked at again each time,
 * so a program reported present can be gone when it is launched.
 */
#include "instlib/qzLauncher.h"

#include "platform/kernel/Names.h"

#include <cerrno>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The position is the program id, so reordering or inserting entries changes which program a
// caller's number starts.
constexpr const char* kProgramFiles[qzLAUNCHER_PROGRAM_COUNT] = {
    "Rigtree.exe",    "Panel.exe",        "Raster.exe",     "Single.exe",     "Heatgrid.exe",
    "File.exe",       "Levelgate.exe",    "Pinwarden.exe",  "Modulation.exe", "Clarimeter.exe",
    "Ohmsweep.exe",   "Crosstalk.exe",    "NTrode.exe",     "TavrelGui.exe",  "Pulsewire.exe",
    "Oscilloscope.exe", "Sievecraft.exe", "lumivo.exe",     "linewarden.exe", "pinwriter.exe",
};

// The ending is matched in any case and needs something before it: "Panel.EXE" gives "Panel",
// while a bare ".exe" stays as it is.
std::string WithoutExe(const std::string& name) {
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0) return name.substr(0, name.size() - 4);
  return name;
}

bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

const char* qzGetProgramFileName(int programId) {
  return programId >= 0 && programId < qzLAUNCHER_PROGRAM_COUNT ? kProgramFiles[programId] : nullptr;
}

std::vector<std::string> qzBuildLaunchArguments(int programId, unsigned number, int mode, int instance,
                                                const std::vector<std::string>& extra) {
  const char* file = qzGetProgramFileName(programId);
  if (!file) return {};
  // The first element is the program's own name, argv[0]. Id 3 with number 7, background mode and
  // instance 2 gives Single, 7, --background, --instance, 2.
  std::vector<std::string> args{WithoutExe(file)};
  if (number != qzLAUNCH_NO_NUMBER) args.push_back(std::to_string(static_cast<int>(number)));
  if (mode == qzLAUNCH_BACKGROUND) args.push_back("--background");
  if (mode == qzLAUNCH_SPECIAL) args.push_back("--special");
  if (instance > 0) {
    args.push_back("--instance");
    args.push_back(std::to_string(instance));
  }
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

std::string qzFindProgramFile(const std::string& folder, const std::string& fileName) {
  const std::string wanted = WithoutExe(fileName);
  // Checked after the ending is cut, because cutting can produce a folder name: "...exe" becomes
  // "..".
  if (!PlainFileName(wanted)) return {};
  const std::string base = WithSlash(folder);
  struct stat st {};
  // An empty folder makes this path relative to the working directory; LaunchProgramFrom refuses
  // such a path.
  if (stat((base + wanted).c_str(), &st) == 0) return base + wanted;  // the exact name first
  DIR* dir = opendir(base.c_str());
  if (!dir) return {};
  std::string found;
  // When several entries differ only in case, the first one readdir returns wins, and that order
  // is not defined.
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
      found = base + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool ProgramFileExistsIn(const std::string& folder, const char* fileName) {
  const std::string path = qzFindProgramFile(folder, fileName ? fileName : "");
  struct stat st {};
  // The lookup also accepts a folder of that name, so the file type is tested here. A null name
  // becomes an empty one, which the lookup rejects.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool ProgramFileExists(const char* fileName) { return ProgramFileExistsIn(platform::ProgramFolder(), fileName); }

bool IsProgramInstalled(int programId) {
  const char* file = qzGetProgramFileName(programId);
  return file && ProgramFileExists(file);
}

std::unique_ptr<platform::ChildProcess> LaunchProgramFrom(const std::string& folder, int programId, unsigned number,
                                                          int mode, int instance,
                                                          const std::vector<std::string>& extra, int standardError) {
  const char* file = qzGetProgramFileName(programId);
  const std::string path = file ? qzFindProgramFile(folder, file) : std::string();
  // An unknown id, an absent file and a relative path all end here; errno is set by hand because
  // not every one of these cases sets it.
  if (path.empty() || path[0] != '/') {
    errno = ENOENT;
    return nullptr;
  }
  return platform::SpawnProgram(path, qzBuildLaunchArguments(programId, number, mode, instance, extra), standardError);
}

std::unique_ptr<platform::ChildProcess> LaunchProgram(int programId, unsigned number, int mode, int instance,
                                                      const std::vector<std::string>& extra) {
  return LaunchProgramFrom(platform::ProgramFolder(), programId, number, mode, instance, extra);
}
