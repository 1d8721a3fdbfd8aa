#include "Optiform/Optiform.h"

#include "instlib/app/AttachBox.h"
#include "instlib/qzInstance.h"
#include "platform/ui/Messages.h"

bool Optiform::m_bInitialized = false;
unsigned int Optiform::m_nTessalyID = 0;

Optiform::Optiform() {
  // Runs on the window thread, like every dialog construction. A failed attach is told
  // once per attempt (no Retry: nobody may be there to answer it); the dialog then opens
  // without following the instrument, and the next construction tries again.
  if (!m_bInitialized) m_bInitialized = AttachWithBox(m_nTessalyID, nullptr, MB_OK);
}

Optiform::~Optiform() = default;

void Optiform::Initialize(unsigned int instance) { m_nTessalyID = instance; }

unsigned int Optiform::GetInstance() { return m_nTessalyID; }

bool Optiform::IsAttached() { return m_bInitialized; }

void Optiform::Detach() {
  if (m_bInitialized) qzClose(0, m_nTessalyID);
  m_bInitialized = false;
}
