#pragma once
// The recording program's own settings, kept per user and per instance: remote control,
// recording options and the folders of the last session. The store behind them is the
// program's profile (the window gives its own); tests give a table.

#include <cstdint>
#include <string>
#include <string_view>

#include "File/core/RecorderTexts.h"

namespace filecore {

// Where settings live: sections of the program's profile, each made per instance by
// the store.
class ISettingsStore {
 public:
  virtual ~ISettingsStore() = default;
  virtual uint32_t GetInt(const char* section, const char* entry, uint32_t defaultValue) const = 0;
  virtual std::string GetString(const char* section, const char* entry, const char* defaultValue) const = 0;
  virtual void WriteInt(const char* section, const char* entry, uint32_t value) = 0;
  virtual void WriteString(const char* section, const char* entry, const std::string& value) = 0;
};

// The program's profile in the per-user registry: "Software\\Veltrane\\<program>\\<section>",
// with "\\Instance<N>" after the section for instances 1 to 3.
class ProfileSettingsStore : public ISettingsStore {
 public:
  ProfileSettingsStore(std::string program, unsigned instance) : program_(std::move(program)), instance_(instance) {}
  uint32_t GetInt(const char* section, const char* entry, uint32_t defaultValue) const override;
  std::string GetString(const char* section, const char* entry, const char* defaultValue) const override;
  void WriteInt(const char* section, const char* entry, uint32_t value) override;
  void WriteString(const char* section, const char* entry, const std::string& value) override;

 private:
  std::string KeyPath(const char* section) const;
  std::string program_;
  unsigned instance_;
};

// A rule of remote control: a packet's 16-bit input value matches when (value AND mask)
// equals `value`, and the packet's kind fits the mode.
enum RemoteMode : int { kRemoteOff = 0, kRemoteDigital = 1, kRemoteSerial = 2, kRemoteDigitalBit = 3 };
struct RemoteRule {
  uint16_t mask = 0xFFFF;
  uint16_t value = 0;
  int mode = kRemoteOff;
};
struct RemoteSettings {
  bool enabled = false;
  RemoteRule start, stop, pauseOn, pauseOff;
};

struct FileSettings {
  RemoteSettings remote;
  uint32_t recordFor = 10;
  bool autoIncrement = true;
  bool separateFileChans = false;
  bool trainPulseEnabled = false;
  bool trainPulseInverted = false;
  uint32_t fileSplitInterval = 7200;
  std::string rs232FileName;
  bool removeNoise = false;
  bool kinetraSync = true;
  bool disableRaw = false;
  int fileType = 3;  // plain files: 0 = 2.1, 1 = 2.2, 2 = 2.3, 3 = 3.0
  int tocType = 1;   // sessions: 0 = TOC 2.0, 1 = TOC 3.0
  std::string filePath = "c:\\data";
  std::string folderPath = "c:\\data";
  std::string institutionName;
};

// The window's layout: sessions for a "meridane" cart or with "FileUI" set to "TOC" (any
// letter case), plain files otherwise.
Layout ChooseLayout(std::string_view cartType, std::string_view fileUI);

// Missing values take their defaults; a "FileType" outside 0..3 becomes 2, a "TocType"
// outside 0..1 becomes 1.
FileSettings LoadFileSettings(const ISettingsStore& store);
// Every value; "SeparateFileChans" only for plain files.
void SaveFileSettings(ISettingsStore& store, const FileSettings& settings, Layout layout);

}  // namespace filecore
