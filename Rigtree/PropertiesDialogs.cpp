/*
 * Turns a finished choice into one modal dialog or a message box. Open does not decide which
 * dialog fits; it switches on the kind and hands over just the fields of the choice that this
 * dialog takes, such as channels, number or texts. Each dialog lives on the stack for the length
 * of its case, so Open returns after the user has closed it.
 */
#include "Rigtree/PropertiesDialogs.h"

#include "Optiform/CDlgAdaptFilter.h"
#include "Optiform/CDlgAnalogInAuto.h"
#include "Optiform/CDlgAnalogInManual.h"
#include "Optiform/CDlgAnalogOut.h"
#include "Optiform/CDlgAutoThreshold.h"
#include "Optiform/CDlgDigIn.h"
#include "Optiform/CDlgFilter.h"
#include "Optiform/CDlgGeneral.h"
#include "Optiform/CDlgGlobalSettings.h"
#include "Optiform/CDlgLncSettings.h"
#include "Optiform/CDlgNtrodeGroupings.h"
#include "Optiform/CDlgPinwriter.h"
#include "Optiform/CDlgSampleGroups.h"
#include "Optiform/CDlgSerial.h"
#include "Optiform/CDlgSpikeSorting.h"
#include "Rigtree/RigtreeSettings.h"
#include "platform/ui/MessageBox.h"

using rigtree::DialogKind;

namespace {

// For dialogs that need nothing set between construction and DoModal; the others are written out
// in their cases. The arguments are forwarded to the constructor in the order given.
template <typename Dialog, typename... Args>
void Run(Args&&... args) {
  Dialog dialog(std::forward<Args>(args)...);
  dialog.DoModal();
}

}  // namespace

void COptiformDialogs::Open(const rigtree::DialogChoice& choice, CWnd* parent) {
  const int instance = int(ProgramInstance());
  // The dialog works on its own copy: the list refills itself behind an open dialog.
  const std::vector<int> channels = choice.channels;
  const CString cartType(m_strCartType);
  switch (choice.kind) {
    case DialogKind::None:
      // A choice with neither a dialog nor a message does nothing at all.
      if (!choice.message.empty()) AfxMessageBox(choice.message.c_str(), MB_OK);
      break;
    case DialogKind::AnalogInAuto: Run<CDlgAnalogInAuto>(parent, instance, channels); break;
    case DialogKind::AnalogInManual: Run<CDlgAnalogInManual>(parent, instance, channels); break;
    case DialogKind::AnalogOut: {
      CDlgAnalogOut dialog(parent, channels, cartType);
      // An empty title leaves the one the dialog's constructor set.
      if (!choice.title.empty()) dialog.m_strTitle = choice.title.c_str();
      dialog.DoModal();
      break;
    }
    case DialogKind::Serial: Run<CDlgSerial>(parent, channels); break;
    case DialogKind::DigIn: Run<CDlgDigIn>(parent, channels); break;
    case DialogKind::Pinwriter: Run<CDlgPinwriter>(parent, channels, cartType); break;
    case DialogKind::Filter: Run<CDlgFilter>(parent, choice.number, CString(choice.mode)); break;
    case DialogKind::SampleGroups: Run<CDlgSampleGroups>(parent, choice.number); break;
    case DialogKind::AdaptFilter: {
      CDlgAdaptFilter dialog(parent);
      // The setter takes a byte, so just the low eight bits of the number arrive.
      dialog.SetProc(static_cast<unsigned char>(choice.number));
      dialog.DoModal();
      break;
    }
    case DialogKind::AutoThreshold: Run<CDlgAutoThreshold>(parent); break;
    case DialogKind::SpikeSorting: {
      CDlgSpikeSorting dialog(parent);
      CString* texts[] = {&dialog.m_strNbrGroups, &dialog.m_strMergeCentroids, &dialog.m_strMinGroupSize,
                          &dialog.m_strOutlierRemoval};
      // Texts are matched by position, so the order of the pointers above must follow that of
      // choice.clustering. With two entries the first two fields are filled and the other two keep
      // the dialog's own values; entries past the fourth are ignored.
      for (std::size_t i = 0; i < 4 && i < choice.clustering.size(); ++i) *texts[i] = choice.clustering[i].c_str();
      dialog.DoModal();
      break;
    }
    case DialogKind::GlobalSettings: Run<CDlgGlobalSettings>(parent); break;
    case DialogKind::LncSettings: {
      CDlgLncSettings dialog(parent);
      dialog.SetProc(static_cast<unsigned char>(choice.number));
      dialog.DoModal();
      break;
    }
    case DialogKind::NTrodeGroupings: Run<CDlgNtrodeGroupings>(parent, unsigned(choice.number)); break;
    case DialogKind::General: Run<CDlgGeneral>(parent, channels); break;
  }
}
