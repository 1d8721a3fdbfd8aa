#pragma once
// The raster's model: lines of many channels, one row of bins per channel with one bin
// per pixel column, the comments, the selection masks the programs of the PC share, and
// the clock that closes a column every R heartbeats of the reference instrument.
//
// The window feeds it the receive ring's packets (it is the reader's sink), its data
// width and the operator's commands; it answers through IRasterHost.

#include "Raster/core/OpenExtremes.h"
#include "Raster/core/RasterChannels.h"
#include "Raster/core/RasterHost.h"
#include "Raster/core/RasterTypes.h"
#include "instlib/client/ReceiveRingReader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace raster {

// A comment's first 160 bytes (header included), always NUL-terminated at byte 159.
using CommentCopy = std::array<uint8_t, 160>;

enum class SortKind { Channel, RecordingMode, UnitIds };
enum class ClickModifier { None, Ctrl, Shift };

struct ChannelState {
  int32_t contRange = 511;
  bool spikesOn = false;
  bool contShown = false;
  bool rawShown = false;
  bool rawChosen = false;
  bool digital = false;
  bool perBit = false;
  int32_t lastReportedMax = 0;  // the raw maximum of the last channel report
};

class RasterModel : public instlib::client::IPacketSink {
 public:
  RasterModel(const IRasterChannels& channels, IRasterHost& host);

  // The window's creation: lines from the configuration, the stored selection, the
  // group lists and every analog input's range.
  void Start();

  // ---- Packets and the clock ----
  bool OnPacket(const qzPKT_HEADER& packet) override;
  void NoteRingLevel(unsigned level);
  unsigned HighestLevel() const { return highestLevel_; }
  void AdvanceColumn();
  // The data width in columns changed (window resized): the rows follow.
  void SetDataColumns(int columns);
  int DataColumns() const { return dataColumns_; }
  int Column() const { return column_; }
  int RowLength() const { return int(columns_.size()); }
  // The bin with the open column's samples that are not yet folded into it.
  Bin BinAt(uint32_t channel, int column) const;
  const std::optional<CommentCopy>& CommentAt(int column) const { return comments_[size_t(column)]; }
  int Rate() const { return rate_; }
  void SetRate(int rate);
  bool Paused() const { return paused_; }
  bool Scrolling() const { return scrolling_; }
  int ReferenceInstrument() const { return reference_; }

  // ---- Building ----
  void ResetDisplay();
  void BuildChannelList();
  void BuildDefaultLines();
  void BuildGroupLists();
  void CheckRanges();
  void LoadChannelSelection();
  void UpdateDisplay();
  void RescaleChannel(uint32_t channel, int32_t value);

  // ---- Lines ----
  uint32_t ChannelCount() const { return n_; }
  uint32_t CommentChannel() const { return n_ + 1; }
  bool SingleLine() const { return singleLine_; }
  void SetSingleLineFlag(bool single) { singleLine_ = single; }
  const std::vector<int>& Order() const { return order_; }
  int Position(int lineId) const { return ValidId(lineId) ? position_[size_t(lineId)] : -1; }
  int Size(int lineId) const { return ValidId(lineId) ? size_[size_t(lineId)] : 0; }
  bool EventsShown(int lineId) const { return ValidId(lineId) && eventsShown_[size_t(lineId)]; }
  bool IsDisplayed(int lineId) const { return Position(lineId) >= 0; }
  bool ChannelDisplayed(uint32_t channel) const;
  const ChannelState& Channel(uint32_t channel) const { return state_[channel]; }
  const std::vector<uint32_t>& ChannelList() const { return channelList_; }
  bool InChannelList(uint32_t channel) const;
  int DefaultSize() const { return defaultSize_; }
  int FontIndex() const { return fontIndex_; }
  // The line's label: channel label and kind suffix (at most 31 characters).
  std::string Label(int lineId) const;

  // Adds a line at the end (a settings record); false when the channel or kind names no
  // line of this system or the line is shown already.
  bool AddLine(uint32_t channel, int kind, int size);
  void AppendLine(int lineId, int kind);
  void RemoveLine(uint32_t channel, int kind);
  void ClearLines();
  void AddAllLines();
  void SetLineMode(bool single);
  void SetLineSizes(int value);
  void MoveSelectedLines(bool up);
  void SortLines(SortKind kind);
  void FontLarger();
  void FontSmaller();
  // The font index one below, to be stepped up once (the frame re-applies the font).
  void SetFontIndex(int index) { fontIndex_ = index; }

  // ---- Play states (the button's check state after the click); true when the
  // button must show checked again.
  struct PlayButtons {
    bool play, scroll, pause;
  };
  PlayButtons Play(bool checked);
  PlayButtons Scroll(bool checked);
  PlayButtons Pause(bool checked);
  PlayButtons Buttons() const;

  // ---- Toggles ----
  void ToggleEvents(bool checked);
  // The button's state after the click (third state: the remembered state flips).
  void ToggleContinuous(TriState state);
  void ToggleRaw(TriState state);

  // ---- Selection ----
  uint16_t Mask(uint32_t channel) const { return channel >= 1 && channel <= n_ + 1 ? masks_[channel - 1] : 0; }
  bool LineSelected(int lineId) const;
  void SelectLine(int position);
  // A left click on the lines whose bands hold the pointer.
  void Click(const std::vector<int>& positions, ClickModifier modifier);
  void SelectAll();
  void ApplySelectionPacket(const qzPKT_HEADER& packet);
  // Mode 0: the local ring; mode 1: the instruments.
  void BroadcastSelection(int mode);
  uint32_t CurrentChannel() const { return current_; }
  uint32_t PreviousChannel() const { return previous_; }
  std::string SelectedLineText() const;
  void UpdateToolbarState();
  void UpdateLabels();
  void SetDisplayRange(int32_t value);
  // Tool-bar updates wait while the window is created.
  void EnableToolbarUpdates(bool enable) { toolbarUpdates_ = enable; }

  // The recording mode of a line, for sorting: 0 raw, 1 spikes, 2 continuous, 3 digital.
  int RecordingMode(int lineId) const;

 private:
  bool ValidId(int lineId) const { return lineId >= 0 && size_t(lineId) < position_.size(); }
  bool ValidChannel(uint32_t c) const { return c >= 1 && c <= n_; }
  uint32_t ChannelBase(uint32_t instrument) const;  // channels of running instruments before it
  void NewBinsAt(int column);
  void OnHeartbeat();
  void OnGroupPacket(const qzPKT_HEADER& packet);
  void OnChannelReport(const qzPKT_HEADER& packet);
  void OnComment(const qzPKT_HEADER& packet);
  void OnChannelData(const qzPKT_HEADER& packet);
  void AddDefaultLine(uint32_t channel);
  void SetPositions();
  void ClearSelectionMasks();
  void SelectionChanged();
  int ContinuousKind() const { return singleLine_ ? kKindWhole : kKindContinuous; }
  void Collapse(const std::vector<uint32_t>& channels);
  void Expand(const std::vector<uint32_t>& channels);
  void ApplyStreamToggles();

  const IRasterChannels& channels_;
  IRasterHost& host_;
  uint32_t n_ = 0;
  std::vector<ChannelState> state_;  // 0..N+1
  std::vector<uint16_t> masks_;      // channel - 1, N+1 entries
  std::vector<int> position_, size_;  // per line id
  std::vector<uint8_t> eventsShown_;
  std::vector<int> order_;
  // The bins a column at a time (channel - 1 within): closing a column and starting the
  // next go through one small array each, not one row per channel.
  std::vector<std::vector<Bin>> columns_;
  void StartBins(std::vector<Bin>& column) const;  // each channel's newest sample
  std::vector<int16_t> newest_;        // channel - 1
  // The open column's samples, folded into its bins when the column closes, the columns
  // change shape, or another packet marks the bin: a group packet then touches
  // small arrays in its own order instead of one row per channel.
  OpenExtremes open_;
  bool anyOpen_ = false;
  void FoldOpen(uint32_t index);  // channel - 1
  void FoldAllOpen();
  void DropOpen();
  std::vector<std::optional<CommentCopy>> comments_;
  struct GroupEntry {
    uint32_t channel;
    uint32_t position;
  };
  std::array<std::array<std::vector<GroupEntry>, 8>, 3> groupLists_{};
  // Of each list, the entries of the stream their channel shows now (raw samples for the
  // raw group, continuous ones for the others), as a group packet is read: runs of
  // samples of consecutive channels, each from its byte offset in the packet, in
  // increasing order. Taken again whenever the lists or the channels' chosen streams
  // change.
  struct TakenRun {
    uint32_t offset, first, count;  // first: channel - 1
  };
  using TakenEntries = std::vector<TakenRun>;
  std::array<std::array<TakenEntries, 8>, 3> taken_{};
  void TakeGroupEntries();
  std::vector<uint32_t> channelList_;
  bool singleLine_ = true;
  int defaultSize_ = 1;
  int fontIndex_ = 0;
  int rate_ = kDefaultRate;
  int columnCountdown_ = 1;
  int statusCountdown_ = 100;
  int reference_ = -1;
  bool paused_ = false;
  bool scrolling_ = false;
  int column_ = 0;
  int dataColumns_ = 1;
  uint32_t current_ = 0, previous_ = 0;
  int currentKind_ = 0;
  unsigned highestLevel_ = 0;
  bool digitalSeen_ = false;
  bool rememberedContinuous_ = false, rememberedRaw_ = false;
  bool toolbarUpdates_ = true;
};

}  // namespace raster
