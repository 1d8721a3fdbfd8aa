/*
 * Joins a feature-space control to a host window and a listener that plays the owner of the
 * boundaries. The control asks the listener for records and hands changed ones back, and the
 * listener keeps both the records and a log of the calls. One mutex orders the listener's methods,
 * because the render thread may call in while the test reads. Tests therefore set and read this
 * state through the locked accessors, and wait for a log entry before they check the records
 * behind it.
 */
#pragma once
// A feature-space control in a test host, with an owner's listener that records every
// call (from either thread) and answers with boundaries the test sets.

#include "Single/display/COpenGLControl.h"
#include "Single/display/tests/DisplayTestHost.h"

#include <mutex>
#include <string>
#include <vector>

namespace display::testing {

class RecordingListener : public COpenGLListener {
 public:
  void OnZoomChanged(int, int level) override { Record("zoom " + std::to_string(level)); }
  void GetUnitBoundaries(int, qzMANUALUNITMAPPING out[5]) override {
    std::lock_guard lock(mutex_);
    std::copy(records, records + 5, out);
  }
  void GetNoiseBoundary(int, float centre[3], float a1[3], float a2[3], float a3[3]) override {
    std::lock_guard lock(mutex_);
    if (!noiseGiven) return;  // leaves the outputs alone, as a failing owner would
    std::copy(noise[0], noise[0] + 3, centre);
    std::copy(noise[1], noise[1] + 3, a1);
    std::copy(noise[2], noise[2] + 3, a2);
    std::copy(noise[3], noise[3] + 3, a3);
  }
  void SetUnitBoundaries(int, const qzMANUALUNITMAPPING in[5]) override {
    std::lock_guard lock(mutex_);
    std::copy(in, in + 5, records);
    calls.push_back("set units");
  }
  void SetNoiseBoundary(int, const float centre[3], const float a1[3], const float[3], const float[3]) override {
    std::lock_guard lock(mutex_);
    std::copy(centre, centre + 3, noise[0]);
    // Only the centre and the first axis are kept; the other two rows of noise stay as they were.
    std::copy(a1, a1 + 3, noise[1]);
    calls.push_back("set noise");
  }
  void DefineUnit(int, int unit) override { Record("define " + std::to_string(unit)); }
  void DeleteUnit(int, int unit) override { Record("delete " + std::to_string(unit)); }
  int GetSelectedUnit(int) override {
    std::lock_guard lock(mutex_);
    return selected;
  }
  void OnActivate(int) override { Record("activate"); }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls;
  }
  bool Called(const std::string& call) const {
    // Searches a copy, since Calls() takes the mutex itself and std::mutex can't be locked twice
    // by one thread.
    const auto all = Calls();
    return std::find(all.begin(), all.end(), call) != all.end();
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls.clear();
  }
  // Units count from 1 to 5 and are stored from index 0; there is no record for noise, unit 0.
  qzMANUALUNITMAPPING Record(int unit) const {
    std::lock_guard lock(mutex_);
    return records[unit - 1];
  }
  void SetRecord(int unit, const qzMANUALUNITMAPPING& r) {
    std::lock_guard lock(mutex_);
    records[unit - 1] = r;
  }
  void SetSelected(int unit) {
    std::lock_guard lock(mutex_);
    selected = unit;
  }

  // Set these before the call that makes the control ask for the noise boundary.
  bool noiseGiven = false;
  float noise[4][3] = {};

 private:
  void Record(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls.push_back(call);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls;
  qzMANUALUNITMAPPING records[5] = {};
  // -1 is no selection, 0 the noise boundary, 1 to 5 a unit.
  int selected = -1;
};

// A sphere of the radius at the centre, as a unit record.
inline qzMANUALUNITMAPPING SphereRecord(int16_t x, int16_t y, int16_t z, int16_t r) {
  qzMANUALUNITMAPPING m{};
  m.valid = 1;
  m.center[0] = x;
  m.center[1] = y;
  m.center[2] = z;
  // The axes lie along x, y and z with equal lengths: r = 60 gives (60,0,0), (0,60,0) and
  // (0,0,60).
  for (int a = 0; a < 3; ++a) m.axes[a][a] = r;
  return m;
}

struct FeatureSpace {
  explicit FeatureSpace(int width = 300, int height = 300) {
    host.Create(width + 20, height + 20);
    // Listener, id and colours go in before CreateEx, so that they are in place for whatever
    // creation sets off; a background set later doesn't change the clear colour.
    control.m_pListener = &listener;
    control.m_nControlId = 7;
    control.SetColorTable(host.colours.colors);
    const BYTE background[3] = {BYTE(GetRValue(host.colours.colors[48])), BYTE(GetGValue(host.colours.colors[48])),
                                BYTE(GetBValue(host.colours.colors[48]))};
    control.SetBackgroundColor(background);
    created = control.CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 10 + height), &host, 1200);
  }
  // Members are destroyed in reverse order: the control goes first, while the listener it points
  // to and its parent window still exist.
  CTestHost host;
  RecordingListener listener;
  COpenGLControl control;
  BOOL created = FALSE;
};

}  // namespace display::testing
