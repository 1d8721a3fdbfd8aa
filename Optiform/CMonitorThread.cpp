#include "Optiform/CMonitorThread.h"

CMonitorThread::CMonitorThread() = default;

CMonitorThread::~CMonitorThread() { Stop(); }

// Instance 0 reaches the one instance the process attached.
bool CMonitorThread::Start(HWND hWnd) { return m_thread.Start(hWnd, 0); }

void CMonitorThread::Stop() { m_thread.Stop(); }
