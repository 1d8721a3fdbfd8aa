/*
 * Ties a dialog to the channels in m_vChannels. Reports come in through ProcessPktConfig, which
 * drops those of other channels and hands the rest to the handlers for the parts the report type
 * covers; the dialog's values go out through SaveToTessaly on OK and Apply. The handlers do
 * nothing here, so a derived dialog overrides those whose fields it shows. An empty list keeps the
 * dialog shut, and the list's size picks the one-channel or the many-channel set-up.
 */
#include "Optiform/CManyChanListenerDialog.h"

#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "instlib/qzRecordText.h"
#include "instlib/qzSystemRecords.h"
#include "platform/kernel/Log.h"

#include <algorithm>

namespace {

constexpr UINT kApplyCommand = 900;
constexpr uint32_t kLastFrontEndBank = 4;

struct ChannelPlace {
  uint32_t proc = 0;
  uint32_t bank = 0;
  uint32_t term = 0;
  char bankLabel[16] = {};
  bool known = false;
};

ChannelPlace PlaceOf(int chan) {
  ChannelPlace place;
  // The test for a positive number comes first, as a negative one would turn into a huge unsigned
  // channel. The place then keeps its zeros, and known stays false.
  place.known = chan > 0 &&
                qzGetChanLocation(uint32_t(chan), &place.proc, &place.bank, place.bankLabel, &place.term, 0) == 0;
  return place;
}

}  // namespace

BEGIN_MESSAGE_MAP(CManyChanListenerDialog, CListenerDialog)
  ON_COMMAND(kApplyCommand, &CManyChanListenerDialog::OnApply)
END_MESSAGE_MAP()

CManyChanListenerDialog::CManyChanListenerDialog(const DialogTemplate& dialogTemplate, CWnd* parent,
                                                 const std::vector<int>& channels)
    : CListenerDialog(dialogTemplate, parent), m_vChannels(channels) {}

CManyChanListenerDialog::~CManyChanListenerDialog() = default;

INT_PTR CManyChanListenerDialog::DoModal() {
  if (m_vChannels.empty()) {
    platform::LogWarning("Optiform", "dialog %u was given no channels; it does not open", GetTemplateId());
    return -1;
  }
  return CListenerDialog::DoModal();
}

BOOL CManyChanListenerDialog::OnInitDialog() {
  if (m_vChannels.empty()) {
    // Also a modeless dialog opens nothing over an empty list.
    platform::LogWarning("Optiform", "dialog %u was given no channels; it does not open", GetTemplateId());
    // Ends before the base class runs, so no monitor thread starts and the window does not join
    // the listener list.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  CListenerDialog::OnInitDialog();
  if (m_vChannels.size() > 1) OnInitDialogMany();
  else OnInitDialogSingle();
  return TRUE;
}

void CManyChanListenerDialog::OnOK() {
  if (!ReadyToClose()) return;
  // Must follow ReadyToClose, whose UpdateData reads the controls back, and come before CloseWith,
  // which ends the dialog.
  SaveToTessaly();
  CloseWith(IDOK);
}

// Unlike OK this runs neither Validate nor UpdateData, so SaveToTessaly cannot rely on either
// having happened.
void CManyChanListenerDialog::OnApply() { SaveToTessaly(); }
void CManyChanListenerDialog::ReadFromTessaly() {}
void CManyChanListenerDialog::OnInitDialogMany() {}
void CManyChanListenerDialog::OnInitDialogSingle() {}
void CManyChanListenerDialog::ProcessPktAinpAmpRej(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktLabel(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktAinpSampling(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktAinp(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktAinpSpikeOptions(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktAinpThreshVal(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktScaling(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktAOut(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktDinp(const qzPKT_CHANINFO&) {}
void CManyChanListenerDialog::ProcessPktDoutp(const qzPKT_CHANINFO&) {}

bool CManyChanListenerDialog::IsMyChannel(const qzPKT_CHANINFO& packet) const {
  // The header's instrument number is raised by one for the lookup: channel 5 of instrument 0 is
  // looked up as (1, 5). A result of 0 matches nothing, even if the list held a 0.
  const uint32_t chan = qzGetSystemChan(uint32_t(packet.header.instrument) + 1, packet.chan);
  return chan != 0 && std::find(m_vChannels.begin(), m_vChannels.end(), int(chan)) != m_vChannels.end();
}

void CManyChanListenerDialog::ProcessPktConfig(const qzPKT_CHANINFO& packet) {
  if (!IsMyChannel(packet)) return;
  switch (packet.header.type) {
    // The full report runs a row of handlers in this order, while the narrower types below run one
    // each. An override must therefore bear being called for a part that has not changed.
    case qzTYPE_CHANINFO_REPORT:
      ProcessPktLabel(packet);
      ProcessPktAinpSampling(packet);
      ProcessPktAinpSpikeOptions(packet);
      ProcessPktAinpThreshVal(packet);
      ProcessPktScaling(packet);
      ProcessPktAinp(packet);
      ProcessPktAOut(packet);
      ProcessPktDinp(packet);
      ProcessPktDoutp(packet);
      break;
    case qzTYPE_CHANINFO_LABEL_REPORT: ProcessPktLabel(packet); break;
    case qzTYPE_CHANINFO_SCALING_REPORT: ProcessPktScaling(packet); break;
    case qzTYPE_CHANINFO_DOUT_REPORT: ProcessPktDoutp(packet); break;
    case qzTYPE_CHANINFO_DINP_REPORT: ProcessPktDinp(packet); break;
    case qzTYPE_CHANINFO_AOUT_REPORT: ProcessPktAOut(packet); break;
    case qzTYPE_CHANINFO_AINP_REPORT: ProcessPktAinp(packet); break;
    case qzTYPE_CHANINFO_SAMPLING_REPORT: ProcessPktAinpSampling(packet); break;
    case qzTYPE_CHANINFO_SPIKE_REPORT:
    case qzTYPE_CHANINFO_AUTOTHRESHOLD_REPORT: ProcessPktAinpSpikeOptions(packet); break;
    case qzTYPE_CHANINFO_THRESHOLD_REPORT: ProcessPktAinpThreshVal(packet); break;
    case qzTYPE_CHANINFO_AMPLREJ_REPORT: ProcessPktAinpAmpRej(packet); break;
    default: break;  // display ranges, hoops, unit mapping, n-trode group
  }
}

// Tries the narrowest text first. Channels in banks 1 and 3 give "Front End Amplifier"; add one
// from bank 5, or one whose place is unknown, and the text falls through to processor 1's
// identification.
void CManyChanListenerDialog::GetLocationText(CString& out) const {
  out.Empty();
  if (m_vChannels.empty()) return;
  const ChannelPlace first = PlaceOf(m_vChannels.front());
  if (m_vChannels.size() == 1) {
    out.Format("Bank: %s   Pin: %d", first.bankLabel, int(first.term));
    return;
  }
  std::vector<ChannelPlace> places;
  for (int chan : m_vChannels) places.push_back(PlaceOf(chan));
  // The processor is compared too, since bank 1 of two processors would otherwise pass for one
  // bank.
  const bool oneBank = std::all_of(places.begin(), places.end(), [&](const ChannelPlace& p) {
    return p.known && p.proc == first.proc && p.bank == first.bank;
  });
  if (first.known && oneBank) {
    out.Format("Bank: %s ", first.bankLabel);
    return;
  }
  const bool frontEnd = std::all_of(places.begin(), places.end(), [](const ChannelPlace& p) {
    return p.known && p.bank >= 1 && p.bank <= kLastFrontEndBank;
  });
  if (frontEnd) {
    out = "Front End Amplifier";
    return;
  }
  // The processor record from its identification code on: the text follows that code.
  uint8_t record[sizeof(qzPKT_PROCINFO) - offsetof(qzPKT_PROCINFO, idcode)] = {};
  qzGetProcInfo(1, record, 0);
  const char* ident = reinterpret_cast<const char*>(record + (offsetof(qzPKT_PROCINFO, ident) - offsetof(qzPKT_PROCINFO, idcode)));
  out = "NSP: ";
  // strnlen stops at the field's end, so an identification that fills it without a closing zero is
  // not read beyond it.
  out += std::string(ident, strnlen(ident, sizeof(qzPKT_PROCINFO::ident)));
}
