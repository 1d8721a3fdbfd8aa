#include "instlib/testing/Requests.h"

#include "instlib/qzLib.h"
#include "instlib/qzRecordText.h"

namespace instlib::testing {

int SendFileConfig(uint32_t options, uint32_t recording, std::string_view name, std::string_view comment) {
  qzPKT_FILECFG request{};
  request.header.chid = qzCHID_CONFIG;
  request.header.type = qzTYPE_FILECFG_SET;
  request.header.dlen = uint16_t((sizeof request - qzPKT_HEADER_SIZE) / 4);
  request.options = options;
  request.recording = recording;
  qzSetFieldText(request.filename, name);
  qzSetFieldText(request.comment, comment);
  return qzSendPacket(&request.header, 0);
}

}  // namespace instlib::testing
