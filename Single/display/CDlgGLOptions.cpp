/*
 * Shows a help text in a small modeless window that manages its own lifetime. Open creates the
 * object on the heap, stores the text and then creates the window, so the text is in place when
 * DoDataExchange moves it to the static control. OnOK and OnCancel both end in Close, which
 * destroys the window and queues the deletion. The constructor and destructor keep instance_ in
 * step with the object.
 */
#include "Single/display/CDlgGLOptions.h"

#include "platform/ui/WindowThread.h"

namespace display {

const char* const kFeatureSpaceHelpText =
    "Tools: None(Q), Move(W), Rotate(E), Scale(R)\n"
    "Increase Point Size: +\n"
    "Decrease Point Size: -\n"
    "Draw Spheres/Dots: S\n"
    "Toggle Animation: A\n"
    "Animation Speed: [6,9]\n"
    "Toggle Grid: G\n"
    "Toggle Basis Waveforms: V\n"
    "Toggle Boundaries: B\n"
    "Toggle Noise Boundary: N\n"
    "Reset Camera: Z\n"
    "Zoom Out To Fit Data: Left CTRL + Z\n"
    "Zoom To Fit Data: Right CTRL + Z\n"
    "Zoom Out To Fit Data Bounding Box: Left SHIFT + Z\n"
    "Zoom To Fit Data Bounding Box: Right SHIFT + Z\n"
    "Flush Data: X\n"
    "Select Boundary: CTRL+LMB or [1,5]\n"
    "Center View On Boundary: F\n"
    "Look At Boundary: Spacebar";

namespace {
const DialogTemplate kGLOptionsTemplate{CDlgGLOptions::IDD, "GL Options", 316, 182, {
    {CDlgGLOptions::IDC_HELP_TEXT, ControlKind::Static, "", 7, 7, 302, 144, WS_GROUP},
    {IDOK, ControlKind::DefPushButton, "Close", 132, 161, 50, 14, WS_TABSTOP},
}};
}  // namespace

CDlgGLOptions* CDlgGLOptions::instance_ = nullptr;

CDlgGLOptions::CDlgGLOptions() : CDialog(kGLOptionsTemplate) { instance_ = this; }

CDlgGLOptions::~CDlgGLOptions() {
  // Clears the pointer only if it still refers to this object, so a newer one would not be lost.
  if (instance_ == this) instance_ = nullptr;
}

CDlgGLOptions* CDlgGLOptions::Open(CWnd* owner, const char* text) {
  if (instance_) return instance_;
  auto* dialog = new CDlgGLOptions();
  dialog->m_strText = text ? text : "";
  if (!dialog->Create(owner)) {
    // The constructor has already set instance_; deleting the object resets it, so a later Open
    // can try again.
    delete dialog;
    return nullptr;
  }
  dialog->ShowWindow(SW_SHOW);
  return dialog;
}

void CDlgGLOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_HELP_TEXT, m_strText);
}

void CDlgGLOptions::OnOK() { Close(); }
void CDlgGLOptions::OnCancel() { Close(); }

void CDlgGLOptions::Close() {
  DestroyWindow();
  // The object goes once the message that closed it has been handled.
  RunOnWindowThread([this] { delete this; });
}

}  // namespace display
