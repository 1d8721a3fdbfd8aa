#include "instlib/client/Attach.h"

#include "instlib/qzInstance.h"
#include "platform/kernel/EndRequest.h"

namespace instlib::client {

bool AttachInstance(unsigned instance, const std::function<bool()>& retry) {
  for (;;) {
    if (qzOpen(0, instance) == qzRESULT_OK) return true;
    // A program asked to end meanwhile tries no more, whatever would answer the retry.
    if (platform::EndRequested() || !retry || !retry()) return false;
  }
}

}  // namespace instlib::client
