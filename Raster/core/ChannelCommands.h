#pragma once
// The raster's commands that reach outside it: starting the single-channel display for
// the selected channels, choosing the properties dialog, and the gate of typed comments.

#include "Raster/core/RasterModel.h"

#include <optional>
#include <string>
#include <vector>

namespace raster {

class ICommandHost {
 public:
  virtual ~ICommandHost() = default;
  // A Yes/No question (exclamation icon); true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  virtual void StartSingle(uint32_t channel) = 0;
  virtual void ShowStatus(const std::string& text) = 0;
};

// Starts the single-channel display for the analog inputs among the selected channels
// (or, without a selection, those of the lines under the pointer, without asking); the
// sixth asks once whether to go on. `menuVariant` names the program in the question as
// the right-button menu does. Other channels are skipped and said so in the status bar.
void OpenSelectedChannels(const RasterModel& model, const IRasterChannels& channels, ICommandHost& host,
                          bool menuVariant, const std::vector<uint32_t>& channelsUnderPointer = {});

enum class PropertiesDialog { AnalogAuto, AnalogManual, DigitalIn, Serial, NoComments, Multiple };
struct PropertiesChoice {
  PropertiesDialog dialog = PropertiesDialog::Multiple;
  std::vector<int> channels;
};
// The selected channels (else those under the pointer) and the dialog their kinds call for.
PropertiesChoice ChooseProperties(const RasterModel& model, const IRasterChannels& channels,
                                  const std::string& cartType, const std::string& analogInUi,
                                  const std::vector<uint32_t>& channelsUnderPointer);
const char* PropertiesMessage(PropertiesDialog dialog);  // null for a dialog

// The channels of the lines at these display positions that have a displayed line.
std::vector<uint32_t> ChannelsOfPositions(const RasterModel& model, const std::vector<int>& positions);

// Typed comments: closed when the cart is not "meridane" and the recorder writes a file
// format below 2 (a value that cannot be read leaves it open).
bool CommentGateOpen(const std::string& cartType, std::optional<uint32_t> recorderFileType);
// The comment text a key starts: digits and letters (upper case); nothing for others.
std::optional<std::string> CommentKeyText(unsigned virtualKey);

}  // namespace raster
