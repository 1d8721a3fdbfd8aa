#pragma once
// The one-line command language: comma-separated tokens such as
// "instance,2,command,run,input,42" (instance 2, then "run" as a command and 42 as
// input). Keywords take the next token(s); any other token is sent as a command.
// Every text sent must fit the library's 128-character text with its NUL.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plugrunner {

// What the command line does to the dialog.
class CommandLineView {
 public:
  virtual ~CommandLineView() = default;
  virtual void AddToHistory() = 0;  // the whole line, as typed
  virtual void ClearOutput() = 0;
  virtual void ShowSdkResult(int32_t code) = 0;
  virtual void ShowInputError(const std::string& value) = 0;
  virtual void UpdateState() = 0;
  virtual void Pause(int ms) = 0;
};

enum class LineEnd {
  Finish,  // the dialog updates its state and empties the command text
  Stop,    // the line stopped on an input error (or a command,clear): the text stays
};

// Runs `line` on the library instance `instance`, which "instance,N" changes (0..3).
LineEnd RunCommandLine(const std::string& line, uint32_t& instance, CommandLineView& view);

// A decimal integer as the command language reads it (leading digits count: "2abc" is
// 2, an empty token 0); nothing for a 0 with characters left over ("0x2") or an overflow.
std::optional<long> ReadInteger(const std::string& token);

struct UploadParts {
  std::string file;                 // the path to upload
  std::optional<std::string> move;  // "mv <name> <target>" when a target name follows
};
// "/src/fir.c lowpass.c" uploads /src/fir.c and then renames it; a blank before the
// last folder separator ("/" or "\") belongs to the path.
UploadParts SplitUpload(const std::string& fileText);

// Moves `text` to the front of `entries`: the entry equal to it (ignoring case) goes
// first when an entry begins with it; an empty text is not added.
void AddToHistory(std::vector<std::string>& entries, const std::string& text);

}  // namespace plugrunner
