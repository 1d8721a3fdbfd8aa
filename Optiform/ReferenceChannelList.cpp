/*
 * Rebuilds a combo box from the analog inputs of one processor, measuring each label on the way to
 * size the dropped list.
 */
#include "Optiform/ReferenceChannelList.h"

#include "Optiform/ProcessorLists.h"
#include "instlib/qzChannels.h"
#include "instlib/qzGetters.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Metrics.h"

#include <algorithm>
#include <cstring>

namespace optiform {

void FillReferenceChannels(CComboBox& list, uint32_t proc) {
  // Read before ResetContent, which drops the selection with the rows.
  const int selected = list.GetCurSel();
  list.ResetContent();
  CClientDC dc(&list);
  int widest = 0;
  const uint32_t total = ChannelTotal();
  for (uint32_t chan = 1; chan <= total; ++chan) {
    if (!qzIsChanAinp(chan, 0) || qzGetChanProc(chan, 0) != proc) continue;
    char field[16] = {};
    qzGetChanLabel(chan, field, nullptr, nullptr, 0);
    const CString label(std::string(field, strnlen(field, sizeof field)));
    list.SetItemData(list.AddString(label), chan);
    widest = std::max(widest, int(dc.GetTextExtent(label).cx));
  }
  // The row number is kept, not its channel: row 5 of a list that now has four rows becomes no
  // selection.
  list.SetCurSel(selected < list.GetCount() ? selected : -1);
  list.SetDroppedWidth(widest + GetSystemMetrics(SM_CXVSCROLL) + int(dc.GetTextExtent("0").cx));
}

}  // namespace optiform
