/*
 * Carries out the operator's channel commands without touching a window itself. The model supplies
 * the selection masks and the displayed lines, IRasterChannels tells what kind a channel is, and
 * questions, starts and status texts go out through ICommandHost. ChannelsOfPositions turns line
 * positions into a channel list of the form the other commands take as the channels under the
 * pointer, their fallback for an empty selection. The functions keep no state between calls.
 */
#include "Raster/core/ChannelCommands.h"

#include <algorithm>
#include <cctype>

namespace raster {

namespace {

// The sizes are compared first because std::equal reads as many characters from the second string
// as the first one has.
bool EqualNoCase(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() &&
         std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Channel numbers start at 1, so the loop includes ChannelCount() itself. The result is ascending
// and may hold channels without a displayed line; callers that care filter them out.
std::vector<uint32_t> SelectedChannels(const RasterModel& model) {
  std::vector<uint32_t> selected;
  for (uint32_t c = 1; c <= model.ChannelCount(); ++c)
    if (model.Mask(c) != 0) selected.push_back(c);
  return selected;
}

}  // namespace

// Positions outside the order are ignored, and a channel with several lines is listed once, where
// it first appears: lines of channels 7, 7 and 3 give {7, 3}.
std::vector<uint32_t> ChannelsOfPositions(const RasterModel& model, const std::vector<int>& positions) {
  std::vector<uint32_t> result;
  for (int p : positions) {
    if (p < 0 || p >= int(model.Order().size())) continue;
    const uint32_t c = LineChannel(model.Order()[size_t(p)]);
    if (model.ChannelDisplayed(c) && std::find(result.begin(), result.end(), c) == result.end()) result.push_back(c);
  }
  return result;
}

void OpenSelectedChannels(const RasterModel& model, const IRasterChannels& channels, ICommandHost& host,
                          bool menuVariant, const std::vector<uint32_t>& channelsUnderPointer) {
  std::vector<uint32_t> list;
  for (uint32_t c : SelectedChannels(model))
    if (menuVariant || model.ChannelDisplayed(c)) list.push_back(c);
  // Settled before the fallback fills the list, so that channels taken from under the pointer
  // never raise the question.
  const bool ask = !list.empty() || !menuVariant;
  if (list.empty() && menuVariant) list = channelsUnderPointer;
  const std::string question = std::string(menuVariant ? "Opening more than five \"Single Neural Channel\" applications\n"
                                                       : "Opening more than five \"Neural Channel\" applications\n") +
                               "will have a serious impact on system performance!\n\n" + "Continue anyway?";
  int started = 0;
  int skipped = 0;
  bool asked = false;
  for (uint32_t c : list) {
    // The single-channel display shows analog inputs only.
    if (!channels.IsAnalogInput(c)) {
      ++skipped;
      continue;
    }
    // Only real starts count, not skipped channels. With seven analog inputs selected, five start
    // and the question comes before the sixth: No leaves the five running, Yes starts the other
    // two without asking again.
    if (started == 5 && ask && !asked) {
      asked = true;
      if (!host.AskYesNo(question)) break;
    }
    host.StartSingle(c);
    ++started;
  }
  if (skipped > 0) host.ShowStatus("Digital channels cannot be opened in Single Neural Channel.");
}

PropertiesChoice ChooseProperties(const RasterModel& model, const IRasterChannels& channels,
                                  const std::string& cartType, const std::string& analogInUi,
                                  const std::vector<uint32_t>& channelsUnderPointer) {
  PropertiesChoice choice;
  std::vector<uint32_t> list = SelectedChannels(model);
  if (list.empty()) list = channelsUnderPointer;
  // One bit for each kind found, so a mixture matches none of the single cases: analog plus serial
  // gives 1 | 4 = 5 and ends in Multiple. An empty list leaves 0 and ends there too.
  unsigned kinds = 0;
  for (uint32_t c : list) {
    choice.channels.push_back(int(c));
    if (channels.IsAnalogInput(c)) kinds |= 1;
    else if (channels.IsDigitalIn(c)) kinds |= 2;
    else if (channels.IsSerial(c)) kinds |= 4;
    else kinds |= 8;
  }
  switch (kinds) {
    case 1:
      choice.dialog = !EqualNoCase(cartType, "Research") && EqualNoCase(analogInUi, "AcqGroup")
                          ? PropertiesDialog::AnalogAuto
                          : PropertiesDialog::AnalogManual;
      break;
    case 2: choice.dialog = PropertiesDialog::DigitalIn; break;
    case 4: choice.dialog = PropertiesDialog::Serial; break;
    case 8: choice.dialog = PropertiesDialog::NoComments; break;
    default: choice.dialog = PropertiesDialog::Multiple; break;
  }
  return choice;
}

const char* PropertiesMessage(PropertiesDialog dialog) {
  if (dialog == PropertiesDialog::NoComments) return "There are no properties for comments.";
  if (dialog == PropertiesDialog::Multiple) return "Cannot display properties for multiple channel types.";
  return nullptr;
}

bool CommentGateOpen(const std::string& cartType, std::optional<uint32_t> recorderFileType) {
  if (EqualNoCase(cartType, "meridane")) return true;
  return !recorderFileType || *recorderFileType >= 2;
}

// Windows gives the digit and letter keys the codes of their ASCII characters, so the code
// converts directly: 0x41 becomes "A". Numeric keypad digits have other codes and yield nothing.
std::optional<std::string> CommentKeyText(unsigned virtualKey) {
  if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
    return std::string(1, char(virtualKey));
  return std::nullopt;
}

}  // namespace raster
