#include "Optiform/Optiform.h"

#include "instlib/qzInstance.h"
#include "platform/ui/MessageBox.h"

bool Optiform::m_bInitialized = false;
unsigned int Optiform::m_nTessalyID = 0;

namespace {
constexpr const char* kAttachFailed = "Unable to open the Nexora Application!";
}  // namespace

Optiform::Optiform() {
  // Runs on the window thread, like every dialog construction. A failed attach is told
  // once per attempt; the dialog then opens without following the instrument.
  if (m_bInitialized) return;
  if (qzOpen(0, m_nTessalyID) == qzRESULT_OK) m_bInitialized = true;
  else AfxMessageBox(kAttachFailed, MB_OK | MB_ICONEXCLAMATION);
}

Optiform::~Optiform() = default;

void Optiform::Initialize(unsigned int instance) { m_nTessalyID = instance; }

bool Optiform::IsAttached() { return m_bInitialized; }
