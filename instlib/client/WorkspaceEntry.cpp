/*
 * Ties the object to its table entry through one number, 0 meaning none: registering passes it in
 * and keeps what comes back, releasing frees that entry.
 */
#include "instlib/client/WorkspaceEntry.h"

#include "instlib/qzBuffers.h"
#include "instlib/qzStatusBuffer.h"

namespace instlib::client {

uint32_t WorkspaceEntry::Register(uint32_t application, int32_t channel, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) {
  qzSTATUSBUFF* status = qzGetStatusBuffer(instance_);
  if (!status) return number_ = 0;
  number_ = qzSetWorkspaceWindow(status, number_, application, uint32_t(channel), left, top, right, bottom);
  return number_;
}

void WorkspaceEntry::Release() {
  if (number_ == 0) return;
  if (qzSTATUSBUFF* status = qzGetStatusBuffer(instance_)) qzClearWorkspaceWindow(status, number_);
  // Zeroed so that a later call, such as the destructor's, frees nothing twice.
  number_ = 0;
}

}  // namespace instlib::client
