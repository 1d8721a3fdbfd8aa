#pragma once
// The current configuration file: an XML document "TCF" of format version 12 that holds
// the whole-configuration record section by section. It writes the document, reads it
// back, probes a file's version (falling back to the older binary probe for files that
// are no XML) and takes over what another reader read.

#include <QString>

#include <memory>

#include "NexoraSim/config/TCFUtils.h"

class TCFUtilsXml_v1 : public TCFUtils {
 public:
  static constexpr int kVersion = 12;
  static constexpr int kProtocolMajor = 4;
  static constexpr int kProtocolMinor = 1;

  explicit TCFUtilsXml_v1(unsigned instance);
  ~TCFUtilsXml_v1() override;

  // 0 read; 1 the root's version differs; 2 the protocol differs (both only without
  // `convert`); -3 the file is no readable XML document.
  tcf::tcfResult ReadTCF(const char* file, bool convert) override;
  // 0, or -4 when the file could not be written (an older file stays as it was).
  tcf::tcfResult WriteTCF(const char* file) override;
  tcf::tcfResult ReadVersion(const char* file) override;
  // Takes the record of another XML object, or converts the areas of a binary reader.
  TCFUtils* Convert(TCFUtils* from) override;

  // The version and protocol checks of a read without conversion, on their own: lets a
  // caller ask its question before it starts a background read.
  tcf::tcfResult CheckVersionAndProtocol(const char* file) const;

  qzTCF& Record() { return *record_; }
  const qzTCF& Record() const { return *record_; }
  void SetFileVersion(int version) { fileVersion_ = version; }

  // "major.minor.revision" and the build: ".bb", or " Beta bb" when the build is not 0.
  static QString FirmwareText(uint32_t idcode);

 private:
  friend class TCFUtils;
  std::unique_ptr<qzTCF> record_;
};

// The file name of an 8-bit path as Qt takes it.
QString TCFFileName(const char* file);
