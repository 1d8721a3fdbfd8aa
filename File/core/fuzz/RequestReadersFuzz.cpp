// libFuzzer target: packets from other programs as the recorder reads them (file-
// configuration requests, patient information, input values), the names they carry
// through the recorder's name rules, and command lines.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "File/core/CommandLine.h"
#include "File/core/FileNames.h"
#include "File/core/RemoteControl.h"
#include "File/core/RequestReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as a packet whose length is what arrived (the ring never hands more).
  std::vector<uint32_t> words(4 + size / 4, 0);
  std::memcpy(words.data(), data, size);
  auto* packet = reinterpret_cast<qzPKT_HEADER*>(words.data());
  const size_t payloadWords = size > qzPKT_HEADER_SIZE ? (size - qzPKT_HEADER_SIZE) / 4 : 0;
  packet->dlen = static_cast<uint16_t>(payloadWords < qzMAX_PACKET_WORDS - 4 ? payloadWords : qzMAX_PACKET_WORDS - 4);

  if (auto request = filecore::ReadFileConfig(*packet)) {
    if (request->TextsAcceptable()) {
      const std::string name = filecore::Bounded(request->fileName, filecore::kFileNameChars);
      filecore::NormalizeFileName(name, "/data");
      filecore::AbsolutePath(filecore::CutDataExtension(name), "/");
      filecore::LastComponent(name);
      filecore::FolderPart(name);
    }
    filecore::Bounded(request->comment, filecore::kDescriptionChars);
  }
  filecore::ReadPatientInfo(*packet);
  filecore::ReadInputValue(*packet);

  // The same bytes as a command line of NUL-separated arguments.
  std::vector<std::string> argv{"File"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      argv.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  argv.push_back(current);
  const filecore::FileCommandLine line = filecore::FileCommandLine::Parse(argv);
  if (filecore::IsAcceptablePath(line.fileName)) filecore::NormalizeFileName(line.fileName, "/data");
  filecore::ParseFileNumber(line.comment);
  filecore::ParseHex(line.comment);
  filecore::SafeFileComponent(line.comment);
  return 0;
}
