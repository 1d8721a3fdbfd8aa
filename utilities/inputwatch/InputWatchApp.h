#pragma once
// The input watch's application, started as Linewarden or Pinwarden: one copy per
// instance.
//
//   int main(int argc, char** argv) { CqzDlgApp app(kLinewardenProgram); return app.Main(argc, argv); }

#include "utilities/frame/SingleDialogApp.h"
#include "utilities/inputwatch/InputWatchPrograms.h"

class CqzDlgApp : public CSingleDialogApp {
 public:
  explicit CqzDlgApp(const InputWatchProgram& watch) : CSingleDialogApp(watch.program), m_watch(watch) {}

 protected:
  std::unique_ptr<CSingleDialog> MakeDialog() override;

 private:
  const InputWatchProgram& m_watch;
};
