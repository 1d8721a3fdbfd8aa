#pragma once
// The application of a single-dialog utility. InitInstance: the application's name and
// instance (InitApp); for a program with a single copy per instance, the guard (a second
// start brings the first window forward and ends without attaching); the attach to the
// instance, with "Unable to open the Nexora Application!" (Retry tries again, Cancel ends
// the program without a window); the dialog run modally; then the detach. SIGTERM and
// SIGINT close the dialog as its close box does.

#include "instlib/app/OvoApp.h"
#include "utilities/frame/SingleDialog.h"

#include <memory>

class CSingleDialogApp : public COvoApp {
 public:
  explicit CSingleDialogApp(const SingleDialogProgram& program) : m_program(program) {}
  BOOL InitInstance() override;

 protected:
  // The program's dialog, made once the instance is attached.
  virtual std::unique_ptr<CSingleDialog> MakeDialog() = 0;

  const SingleDialogProgram& m_program;

 private:
  void RunDialog();
};
