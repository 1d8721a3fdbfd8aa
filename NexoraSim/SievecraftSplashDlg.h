#pragma once
// The splash shown while the digital-filter editor starts: it goes when the editor's
// window is up, when the editor has ended, or after 20 seconds.

#include "NexoraSim/services/FilterEditor.h"
#include "platform/ui/Dialog.h"

#include <functional>

namespace nexora {

constexpr UINT IDD_SIEVECRAFT_SPLASH = 144;
constexpr int IDC_SPLASH_PICTURE = 1061;
extern const DialogTemplate kSievecraftSplashTemplate;

class CSievecraftSplashDlg : public CDialog {
 public:
  // editorRunning: whether the started editor still runs.
  explicit CSievecraftSplashDlg(std::function<bool()> editorRunning)
      : CDialog(kSievecraftSplashTemplate), editorRunning_(std::move(editorRunning)) {}

  BOOL OnInitDialog() override;
  // Shows the splash and starts its ticks.
  void Start();
  bool Finished() const { return finished_; }
  const SplashTicks& Ticks() const { return ticks_; }

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  std::function<bool()> editorRunning_;
  SplashTicks ticks_;
  bool finished_ = false;
};

}  // namespace nexora
