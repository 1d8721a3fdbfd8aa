#pragma once
// What the recorder needs of its window, and what it gives the window to show. The
// window implements IRecorderWindow; the recorder decides everything else.
//
// The recorder never runs a message box while it handles a packet, a wait result or a
// timer: it keeps what it has to say (and every start such a handler asks for) and asks
// for RunDeferred, which the window calls from a dispatch of its own. Message boxes come
// only from RunDeferred and from the operator's own commands.

#include <array>
#include <cstdint>
#include <string>

#include "File/writers/WriterSources.h"

namespace filecore {

// What the operator enters, exchanged with the controls of the window.
struct RecorderForm {
  std::string fileName;        // plain files: path and name without number and extension
  std::string fileNumber = "001";
  bool autoIncrement = true;
  std::string storageFolder;   // sessions: the folder of the time-stamped sessions
  std::string description;     // the recording comment (at most 255 characters)
  bool recordFor = false;      // "Record for (sec)"
  uint32_t recordForSeconds = 10;
  bool remoteEnabled = false;  // "Remote Recording Control"
  int format = 0;              // selection of the format list
  bool disableSplitting = false;
  filewriters::SessionInfo patient;  // sessions: patient and institution
};

// One row of the file options list of plain files: a sample group.
struct GroupRow {
  bool present = false;    // the group has a label on the first running instrument
  bool available = false;  // its row may be changed
  bool checked = false;    // it is recorded
  std::string label;
};

// What the window shows.
struct RecorderView {
  std::string title;
  bool startChecked = false, startEnabled = true;
  bool pauseChecked = false, pauseEnabled = false;
  bool stopEnabled = false;
  bool entriesEnabled = true;    // Browse, the name, the comment, the format, patient data
  bool recordForEnabled = true;  // "Record for" and its edit
  bool numberEnabled = true;     // the file number
  bool optionsEnabled = true;    // "Options..."
  bool listEnabled = true;       // the file options list
  std::string elapsed, recorded, spikeCount, packetCount, fileSize, available, currentTime, section;
  std::string pathDisplay;  // the current base path
  std::string statusLine;
  unsigned loadLevel = 0;   // the highest receive-ring level of the last second
  bool trackerButton = false;
  std::array<GroupRow, 8> groups;
};

enum class Notice { CriticalLoad, StorageFailure };
enum class Focus { FileName, PatientId };

struct StorageAlertState {
  bool exists = false;
  bool visible = false;
  unsigned snoozeMinutes = 5;
};
enum class AlertCommand { Create, Show, Hide, Flash };

class IRecorderWindow {
 public:
  virtual ~IRecorderWindow() = default;
  // Data exchange: the controls into the form, the form into the controls.
  virtual void ReadForm(RecorderForm& form) = 0;
  virtual void ShowForm(const RecorderForm& form) = 0;
  virtual void ShowView(const RecorderView& view) = 0;
  // A modal message box (MB_* type): IDOK, IDYES, IDNO, ...
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
  // Asks for RunDeferred from a dispatch of the window's own.
  virtual void PostDeferred() = 0;
  // A modeless notice with the window's title as caption.
  virtual void ShowNotice(Notice notice, const std::string& text) = 0;
  virtual StorageAlertState GetStorageAlert() const = 0;
  virtual void SetStorageAlert(AlertCommand command) = 0;
  virtual void SetTimer(unsigned id, unsigned ms) = 0;
  virtual void KillTimer(unsigned id) = 0;
  // Draws the operator's attention (paused recording).
  virtual void Flash() = 0;
  virtual void SetFocus(Focus where) = 0;
  // Closes the window: the recorder has stopped and logged what it had to.
  virtual void EndWindow() = 0;
  // Ends the message boxes open now, each with the answer that changes nothing, because
  // the window is about to close.
  virtual void EndMessageBoxes() {}
};

}  // namespace filecore
