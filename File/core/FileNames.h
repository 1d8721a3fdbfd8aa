#pragma once
// How the recording program names its files: the base path of a set (file name, number,
// no extension), what a name from the operator, the command line or another program may
// be, the archive names of a clinical cart, and whether a set exists already.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace filecore {

// Bounds of the texts the program keeps (the fields of its window and its packets).
constexpr size_t kFileNameChars = 250;
constexpr size_t kDescriptionChars = 255;

// No control characters.
bool IsPlainText(std::string_view text);
// A path the program records under: plain text without ".." folders ("\" and "/" both
// separate). Absolute and relative paths of the user are welcome.
bool IsAcceptablePath(std::string_view path);
// The text cut to at most `bytes` bytes without splitting a character.
std::string Bounded(std::string_view text, size_t bytes);

// The name without a data-file extension (".nev", ".nxx", ".ns1" to ".ns5", ".ns*",
// ".nsx", any letter case); ".ns6" and every other extension stay.
std::string CutDataExtension(std::string name);

// The path made absolute against `folder` (a Windows drive path goes below the suite's
// root first), with "." folders and doubled separators removed.
std::string AbsolutePath(const std::string& path, const std::string& folder);

// The normalised file name of a plain-file recording: extension cut, absolute against
// `folder`, "datafile" where no file part is left. The number is not part of it.
std::string NormalizeFileName(const std::string& fileName, const std::string& folder);

// Everything after the last separator.
std::string LastComponent(std::string_view path);
// Everything up to and without the last separator; empty for a bare name.
std::string FolderPart(std::string_view path);

// "%03d" of a number; the number of a text (0 when it is none).
std::string FileNumberText(unsigned number);
unsigned ParseFileNumber(std::string_view text);

// Whether a data file (base + ".n*") or the configuration (base + ".tcf") of a set exists.
bool DataFilesExist(const std::string& base);
bool SetExists(const std::string& base);

// A text from patient data made safe as one file-name component: letters, digits, "-"
// and "_" stay, everything else becomes "_".
std::string SafeFileComponent(std::string_view text);

struct ArchiveNames {
  std::string fileName;       // ".../<patient>.<date>/Data/datafile"
  std::string storageFolder;  // ".../<patient>.<date>/Data"
};
// The archive names of a "mindara" cart whose patient and cable are known; nothing for
// any other cart or while either is empty.
std::optional<ArchiveNames> ArchiveNaming(std::string_view cartType, std::string_view patientId,
                                          std::string_view cableSN, time_t today);

}  // namespace filecore
