#pragma once
// The packet states of a listener view: the view forwards its heartbeats and spikes to
// the current one of three states (paused, waiting, running), each derived from
// PacketState<View>. A state switch always enters the new state, even when it is the
// current one already (a restart rebuilds what the waiting state builds).
//
//   class CViewX : public CListenerFormView {
//     class PSRunning : public listener::PacketState<CViewX> { ... };
//     listener::PacketStates<CViewX, PSPaused, PSWaiting, PSRunning> m_states{this};
//   };

#include "instlib/qzPacket.h"

namespace listener {

enum StateNumber : int { kStatePaused = 0, kStateWaiting = 1, kStateRunning = 2 };

template <typename View>
class PacketState {
 public:
  virtual ~PacketState() = default;
  void SetView(View* view) { m_pView = view; }
  // The argument is the state number minus 1 (0 for paused); no state uses it.
  virtual void Enter(int /*argument*/) {}
  virtual void ProcessPktGroup(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktHeartbeat(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktChanInfo(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktGroupInfo(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktChanSelection(const qzPKT_HEADER* /*packet*/) {}
  virtual void ProcessPktSpike(const qzPKT_HEADER* /*packet*/) {}

 protected:
  View* m_pView = nullptr;
};

// The three state objects of a view, owned by it, and the current one.
template <typename View, typename Paused, typename Waiting, typename Running>
class PacketStates {
 public:
  explicit PacketStates(View* view) {
    paused.SetView(view);
    waiting.SetView(view);
    running.SetView(view);
    SetState(kStatePaused);
  }
  PacketStates(const PacketStates&) = delete;
  PacketStates& operator=(const PacketStates&) = delete;

  // 1 waiting, 2 running, anything else paused; then the new state's Enter.
  void SetState(int state) {
    if (state == kStateWaiting) {
      current_ = &waiting;
      waiting.Enter(state - 1);
    } else if (state == kStateRunning) {
      current_ = &running;
      running.Enter(state - 1);
    } else {
      current_ = &paused;
      paused.Enter(0);
    }
  }
  int GetState() const {
    if (current_ == &paused) return kStatePaused;
    return current_ == &waiting ? kStateWaiting : kStateRunning;
  }
  PacketState<View>& Current() { return *current_; }

  Paused paused;
  Waiting waiting;
  Running running;

 private:
  PacketState<View>* current_ = nullptr;
};

}  // namespace listener
