#include "Optiform/CListenerDialog.h"

#include "instlib/app/UnsentRequests.h"
#include "instlib/client/ReceiveRingReader.h"
#include "instlib/qzInstance.h"
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Registered when the library is loaded; the same number in every window of the process.
const UINT g_nFiltersUpdateMsg = RegisterWindowMessage("DIGITAL_FILTERS_UPDATE");

// The open listener dialogs of the process, in the order they opened. Window thread only.
std::vector<HWND>& ListenerWindows() {
  static std::vector<HWND> windows;
  return windows;
}

// The listener windows read at any ring level; after an overrun they read on from the
// writer's position (the packets in between are lost to them).
constexpr instlib::client::DrainRules kListenerDrain{.resyncAtCriticalLevel = false,
                                                    .resyncWhenShort = false,
                                                    .readOnAfterOverrun = true};
// The short file-configuration report carries the header and four words.
constexpr uint32_t kShortFileConfigBytes = 32;

// A copy of the report as its full record, or nothing when the packet is shorter than
// `minimum` bytes (its handlers would read past it). Missing tail bytes are zero.
template <typename Record>
bool CopyReport(const qzPKT_HEADER& packet, Record& out, uint32_t minimum = sizeof(Record)) {
  const uint32_t bytes = qzPacketBytes(packet);
  if (bytes < minimum) return false;
  std::memset(&out, 0, sizeof out);
  std::memcpy(&out, &packet, std::min<size_t>(bytes, sizeof out));
  return true;
}

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

}  // namespace

// Reads the receive ring for the process and hands each report to the dialogs.
class ListenerPump : public instlib::client::IPacketSink {
 public:
  static void Run() {
    ListenerPump pump;
    instlib::client::ReceiveRingReader(kListenerDrain).Drain(pump);
  }

  bool OnPacket(const qzPKT_HEADER& packet) override {
    if (packet.chid & qzCHID_CONFIG) Dispatch(packet);
    return true;
  }

 private:
  template <typename Call>
  static void ForEachListener(Call call) {
    // A handler may open or close dialogs: walk a copy and look each one up again.
    const std::vector<HWND> windows = ListenerWindows();
    for (HWND hWnd : windows)
      if (auto* dialog = dynamic_cast<CListenerDialog*>(CWnd::FromHandle(hWnd)); dialog && dialog->IsListening())
        call(*dialog);
  }

  static void Dispatch(const qzPKT_HEADER& packet) {
    if (qzIsChanReport(packet.type)) {
      qzPKT_CHANINFO report;
      if (CopyReport(packet, report)) ForEachListener([&](CListenerDialog& d) { d.ProcessPktConfig(report); });
      return;
    }
    switch (packet.type) {
      case qzTYPE_SS_NOISE_BOUNDARY_REPORT: {
        qzPKT_SS_NOISE_BOUNDARY report;
        if (CopyReport(packet, report))
          ForEachListener([&](CListenerDialog& d) { d.ProcessPktSSNoiseBoundary(report); });
        break;
      }
      case qzTYPE_SS_STATISTICS_REPORT: {
        qzPKT_SS_STATISTICS report;
        if (CopyReport(packet, report)) ForEachListener([&](CListenerDialog& d) { d.ProcessPktSSStatistics(report); });
        break;
      }
      case qzTYPE_FILTINFO_REPORT:
        for (HWND hWnd : ListenerWindows()) ::PostMessage(hWnd, g_nFiltersUpdateMsg, 0, 0);
        break;
      case qzTYPE_FILECFG_REPORT: {
        qzPKT_FILECFG report;
        if (CopyReport(packet, report, kShortFileConfigBytes))
          ForEachListener([&](CListenerDialog& d) { d.ProcessPktFileConfig(report); });
        break;
      }
      default:
        break;
    }
  }
};

BEGIN_MESSAGE_MAP(CListenerDialog, CDialog)
  ON_MESSAGE(WM_USER, &CListenerDialog::OnUser)
  ON_REGISTERED_MESSAGE(g_nFiltersUpdateMsg, &CListenerDialog::OnFiltersUpdate)
END_MESSAGE_MAP()

CListenerDialog::CListenerDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : CDialog(dialogTemplate, parent), Optiform() {}

CListenerDialog::~CListenerDialog() {
  m_monitor.Stop();
  LeaveList();
}

void CListenerDialog::ProcessPktSSNoiseBoundary(const qzPKT_SS_NOISE_BOUNDARY&) {}
void CListenerDialog::ProcessPktSSStatistics(const qzPKT_SS_STATISTICS&) {}
void CListenerDialog::ProcessPktFilterRep() {}
void CListenerDialog::ProcessPktFileConfig(const qzPKT_FILECFG&) {}
int CListenerDialog::Validate() { return 0; }

BOOL CListenerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without an attached instance there is nothing to wait for.
  if (Optiform::IsAttached()) m_monitor.Start(m_hWnd);
  JoinList();
  return TRUE;
}

bool CListenerDialog::ReadyToClose() { return Validate() == 0 && UpdateData(TRUE); }

void CListenerDialog::OnOK() {
  if (ReadyToClose()) CloseWith(IDOK);
}

void CListenerDialog::OnCancel() { CloseWith(IDCANCEL); }

void CListenerDialog::CloseWith(int result) {
  LeaveList();
  EndDialog(result);
}

void CListenerDialog::OnDestroy() {
  LeaveList();
  CDialog::OnDestroy();
}

LRESULT CListenerDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UnsentRequestsOfMessage change;
  const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
  if (message == WM_COMMAND || message == WM_USER) TellUnsentRequestsAfter(*this, message, wParam);
  return result;
}

LRESULT CListenerDialog::OnUser(WPARAM code, LPARAM) {
  switch (code) {
    case qzRESULT_OK:
      ListenerPump::Run();
      break;
    case qzRESULT_NO_MAIN_PROGRAM:
      // The main program has gone: nothing more will come.
      m_monitor.Stop();
      if (IsListening()) CloseWith(IDCANCEL);
      break;
    default:
      break;
  }
  m_monitor.ClearPending();
  return 0;
}

LRESULT CListenerDialog::OnFiltersUpdate(WPARAM, LPARAM) {
  ProcessPktFilterRep();
  return 0;
}

void CListenerDialog::JoinList() {
  if (m_hWnd && !IsListening()) ListenerWindows().push_back(m_hWnd);
}

void CListenerDialog::LeaveList() {
  std::vector<HWND>& windows = ListenerWindows();
  if (m_hWnd) windows.erase(std::remove(windows.begin(), windows.end(), m_hWnd), windows.end());
  // Entries of windows that are gone without telling (never expected) are dropped too.
  windows.erase(std::remove_if(windows.begin(), windows.end(), [](HWND h) { return !CWnd::FromHandle(h); }),
                windows.end());
}

bool CListenerDialog::IsListening() const {
  const std::vector<HWND>& windows = ListenerWindows();
  return m_hWnd && std::find(windows.begin(), windows.end(), m_hWnd) != windows.end();
}

// ---- keep operations ----

int CListenerDialog::GetCheckOrKeep(int current, UINT id) const {
  const UINT state = IsDlgButtonChecked(int(id));
  return state == BST_INDETERMINATE ? current : int(state);
}

int CListenerDialog::GetComboSelOrKeep(int current, UINT id) const {
  auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(int(id)));
  const int row = combo ? combo->GetCurSel() : CB_ERR;
  return row < 0 ? current : row;
}

CString CListenerDialog::GetTextOrKeep(const char* current, UINT id) const {
  CString text;
  GetDlgItemText(int(id), text);
  const char* start = SkipBlanks(text.c_str());
  return *start ? CString(start) : CString(current);
}

int CListenerDialog::GetIntOrKeep(int current, UINT id) const {
  CString text;
  GetDlgItemText(int(id), text);
  const char* start = SkipBlanks(text.c_str());
  if (!*start) return current;
  const long long value = std::strtoll(start, nullptr, 10);
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
