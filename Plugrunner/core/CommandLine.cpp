/*
 * Turns one comma-separated line into calls on the extension-control library and reports each
 * outcome through the CommandLineView it is given. A Runner lives for one line: Run splits the
 * text, then hands each token to Free, or to Value when the token before it was a keyword. Tokens
 * take effect as they are reached, so an error late in a line does not undo what earlier tokens
 * sent. The upload-name splitter and the history list at the end are free functions that share no
 * state with the Runner.
 */
#include "Plugrunner/core/CommandLine.h"

#include "Plugrunner/core/PlugrunnerTexts.h"
#include "Plugrunner/sdk/qzsdk.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace plugrunner {
namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The result has at least one element, since even an empty line yields one empty token; Run relies
// on that for tokens[0]. Empty fields are kept: "run,,stop" gives "run", "" and "stop".
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    tokens.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return tokens;
    start = comma + 1;
  }
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Strictly less, so that the terminating NUL still has room: with a 128-character text, 127
// characters pass and 128 do not.
bool Fits(const std::string& text) { return text.size() < QZSDK_TEXT; }

// The struct starts zeroed and at most QZSDK_TEXT - 1 bytes are copied, so the text stays
// NUL-terminated whatever its length.
qzSdkResult Send(uint32_t instance, uint32_t kind, const std::string& text = {}) {
  qzSdkExtCmd command{};
  command.kind = kind;
  std::memcpy(command.text, text.data(), std::min<size_t>(text.size(), QZSDK_TEXT - 1));
  return qzSdkExtDoCommand(instance, &command);
}

// The keyword still waiting for its value; None means the next token is read on its own.
enum class Pending { None, Instance, Command, Upload, Input, Comment };

Pending KeywordOf(const std::string& token) {
  if (Same(token, "instance")) return Pending::Instance;
  if (Same(token, "command")) return Pending::Command;
  if (Same(token, "upload")) return Pending::Upload;
  if (Same(token, "input")) return Pending::Input;
  if (Same(token, "comment")) return Pending::Comment;
  return Pending::None;
}

class Runner {
 public:
  Runner(uint32_t& instance, CommandLineView& view) : m_instance(instance), m_view(view) {}

  // An empty optional from Free or Value means "go on with the next token"; a LineEnd ends the
  // line there, leaving later tokens unsent.
  LineEnd Run(const std::string& line) {
    const std::vector<std::string> tokens = Tokens(Trim(line));
    if (tokens[0].empty()) return LineEnd::Finish;
    for (m_at = 0; m_at < tokens.size(); ++m_at) {
      // Every text goes out whole or not at all.
      if (!Fits(tokens[m_at])) return InputError(tokens[m_at]);
      const std::optional<LineEnd> end = m_pending == Pending::None ? Free(tokens[m_at]) : Value(tokens);
      if (end) return *end;
    }
    // The last token was a keyword, so nothing was left for it to take; the tokens before it have
    // already run.
    if (m_pending != Pending::None) m_view.ShowInputError(kMissingValue);
    return LineEnd::Finish;
  }

 private:
  LineEnd InputError(const std::string& value) {
    m_view.ShowInputError(value);
    return LineEnd::Stop;
  }

  // A send whose failure ends the line (the tokens without a keyword).
  std::optional<LineEnd> SendOrFinish(uint32_t kind, const std::string& text = {}) {
    const qzSdkResult result = Send(m_instance, kind, text);
    if (result != QZSDK_SUCCESS) {
      m_view.ShowSdkResult(result);
      return LineEnd::Finish;
    }
    m_view.AddToHistory();
    return std::nullopt;
  }

  // Keywords are tested first and only recorded here; the following token completes them in Value.
  std::optional<LineEnd> Free(const std::string& token) {
    m_pending = KeywordOf(token);
    if (m_pending != Pending::None) return std::nullopt;
    if (Same(token, "terminate")) return SendOrFinish(QZSDK_EXT_TERMINATE);
    if (Same(token, "quit extension")) return SendOrFinish(QZSDK_EXT_QUIT);
    if (Same(token, "nspreboot")) {
      // A failed send returns before the pause and the close, so the instance is left open.
      if (auto end = SendOrFinish(QZSDK_EXT_REBOOT)) return end;
      m_view.Pause(5);
      CloseAndUpdate();
      return std::nullopt;
    }
    if (Same(token, "pluginfo")) {
      // The connection stays open: the information arrives as log messages.
      if (auto end = SendOrFinish(QZSDK_EXT_PLUGIN_INFO)) return end;
      m_view.UpdateState();
      return std::nullopt;
    }
    if (Same(token, "clear")) m_view.ClearOutput();
    return SendOrFinish(QZSDK_EXT_COMMAND, token);
  }

  void CloseAndUpdate() {
    qzSdkClose(m_instance);
    m_view.UpdateState();
  }

  // A send whose failure shows and goes on.
  void SendAndGoOn(uint32_t kind, const std::string& text) {
    const qzSdkResult result = Send(m_instance, kind, text);
    if (result == QZSDK_SUCCESS) m_view.AddToHistory();
    else m_view.ShowSdkResult(result);
  }

  // The value is not matched against the keywords: "command,upload" sends the text "upload" as a
  // command.
  std::optional<LineEnd> Value(const std::vector<std::string>& tokens) {
    const std::string& token = tokens[m_at];
    const Pending pending = m_pending;
    // Cleared before the value is handled, so the token after it is read by Free again.
    m_pending = Pending::None;
    switch (pending) {
      case Pending::Instance: {
        const std::optional<long> number = ReadInteger(token);
        if (!number || *number < 0 || *number >= long(QZSDK_INSTANCES)) return InputError(token);
        // Written through the reference, so the rest of the line and the caller both go on with
        // the new instance.
        m_instance = uint32_t(*number);
        m_view.AddToHistory();
        return std::nullopt;
      }
      case Pending::Command:
        // Handled in the view alone: nothing is sent to the library, and tokens after it are not
        // run.
        if (Same(token, "clear")) {
          m_view.AddToHistory();
          m_view.ClearOutput();
          return LineEnd::Stop;
        }
        SendAndGoOn(QZSDK_EXT_COMMAND, token);
        return std::nullopt;
      case Pending::Upload: SendAndGoOn(QZSDK_EXT_UPLOAD, token); return std::nullopt;
      case Pending::Input: SendAndGoOn(QZSDK_EXT_INPUT, token); return std::nullopt;
      case Pending::Comment: return Comment(tokens);
      case Pending::None: break;
    }
    return std::nullopt;
  }

  // colour, character set, text: three tokens.
  std::optional<LineEnd> Comment(const std::vector<std::string>& tokens) {
    const std::optional<long> colour = ReadInteger(tokens[m_at]);
    if (!colour) return InputError(tokens[m_at]);
    // Moves the index that Run's loop also uses, so the tokens taken here are not read again as
    // commands. Since the line was split at commas, the comment text ends at the next one.
    if (++m_at >= tokens.size()) return InputError(kMissingRgbValue);
    const std::optional<long> charset = ReadInteger(tokens[m_at]);
    if (!charset) return InputError(tokens[m_at]);
    if (++m_at >= tokens.size()) return InputError(kMissingComment);
    if (!Fits(tokens[m_at])) return InputError(tokens[m_at]);
    // Only the low eight bits of the character set are passed on: 257 arrives as 1.
    const qzSdkResult result =
        qzSdkSetComment(m_instance, uint32_t(*colour), uint8_t(*charset & 0xFF), tokens[m_at].c_str());
    if (result != QZSDK_SUCCESS) {
      m_view.ShowSdkResult(result);
      return LineEnd::Stop;
    }
    m_view.AddToHistory();
    return std::nullopt;
  }

  // Refers to the caller's variable, which must outlive the Runner.
  uint32_t& m_instance;
  CommandLineView& m_view;
  Pending m_pending = Pending::None;
  size_t m_at = 0;
};

}  // namespace

std::optional<long> ReadInteger(const std::string& token) {
  const char* start = token.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long value = std::strtol(start, &end, 10);
  // A 0 that did not come from the whole token is no number ("0x2", "x"); "2abc" is 2.
  if (errno == ERANGE || (value == 0 && *end != '\0')) return std::nullopt;
  return value;
}

LineEnd RunCommandLine(const std::string& line, uint32_t& instance, CommandLineView& view) {
  return Runner(instance, view).Run(line);
}

UploadParts SplitUpload(const std::string& fileText) {
  const size_t separator = fileText.find_last_of("\\/");
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  const size_t blank = fileText.find_last_of(' ');
  // In "/my dir/a.c" the blank is at 3 and the name starts at 8, so the whole text is the path.
  if (blank == std::string::npos || blank < nameStart) return {fileText, std::nullopt};
  // For "/src/fir.c lowpass.c" the name starts at 5 and the blank is at 10: the file is
  // "/src/fir.c" and the move is "mv fir.c lowpass.c". The middle piece includes the blank itself,
  // which separates the two names.
  return {fileText.substr(0, blank),
          "mv " + fileText.substr(nameStart, blank + 1 - nameStart) + fileText.substr(blank + 1)};
}

void AddToHistory(std::vector<std::string>& entries, const std::string& text) {
  const bool begins = std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
    return entry.size() >= text.size() && strncasecmp(entry.c_str(), text.c_str(), text.size()) == 0;
  });
  // An entry that merely begins with the text stays: adding "run" to "Run", "run fast" gives
  // "run", "run fast", with the newly typed case kept.
  if (begins) {
    const auto same = std::find_if(entries.begin(), entries.end(),
                                   [&](const std::string& entry) { return strcasecmp(entry.c_str(), text.c_str()) == 0; });
    if (same != entries.end()) entries.erase(same);
  }
  if (!text.empty()) entries.insert(entries.begin(), text);
}

}  // namespace plugrunner
