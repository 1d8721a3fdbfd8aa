#include "instlib/client/Attach.h"

#include "instlib/qzInstance.h"

namespace instlib::client {

bool AttachInstance(unsigned instance, const std::function<bool()>& retry) {
  for (;;) {
    if (qzOpen(0, instance) == qzRESULT_OK) return true;
    if (!retry || !retry()) return false;
  }
}

}  // namespace instlib::client
