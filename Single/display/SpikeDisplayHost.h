#pragma once
// What the display windows ask of the window that holds them (their parent): the host's
// display filter and units text, its persistence switch, its status-bar panes and, for
// hoop editing, the two hooks that start sorting and send the edited hoops. A host
// derives from this beside its dialog base; a parent that does not is treated as one
// showing every unit, no noise, no units text and persistence off.

#include "platform/ui/String.h"
#include "platform/ui/Wnd.h"

#include <cstdint>

namespace display {

class ISpikeDisplayHost {
 public:
  // Bit 0 unclassified, bits 1 to 5 the units, bit 31 every other unit (noise among them).
  virtual uint32_t GetVisibleUnits() const = 0;
  virtual bool GetShowNoise() const = 0;
  virtual CString GetAnaUnits() const = 0;
  virtual int GetPersist() const = 0;
  virtual void SetPersist(int on) = 0;
  virtual void OnCheckPersist() = 0;
  // Status-bar pane 0 to 4.
  virtual void DisplayMessage(CString text, int pane) = 0;
  // The host makes sure its hoop sorting is on.
  virtual void BeginHoopEdit() = 0;
  // 1 while a drag goes on, 0 when it ends (the host then sends the hoops).
  virtual void OnHoopsChanged(int dragging) = 0;

 protected:
  ~ISpikeDisplayHost() = default;
};

// The host of per-channel spike windows (one n-trode's channels side by side): which
// channel it treats as the first, and what a click and a double-click in a window ask.
class IChannelWindowHost {
 public:
  virtual uint32_t FirstChannel() const = 0;
  virtual void SelectChannel(uint32_t channel) = 0;
  // A double-click: open the first channel on its own.
  virtual void OpenFirstChannel() = 0;

 protected:
  ~IChannelWindowHost() = default;
};

inline IChannelWindowHost* ChannelHostOf(const CWnd* window) {
  return dynamic_cast<IChannelWindowHost*>(window->GetParent());
}

// The host of a display window, or null.
inline ISpikeDisplayHost* HostOf(const CWnd* window) { return dynamic_cast<ISpikeDisplayHost*>(window->GetParent()); }

}  // namespace display
