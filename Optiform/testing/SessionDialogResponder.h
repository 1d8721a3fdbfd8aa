#pragma once
// Answers the patient-session dialog of an attended run whenever it is open, as the operator
// would: a test gives what to type and which button to press.

#include "Optiform/CDlgMindaraSession.h"

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace optiform::testing {

class SessionDialogResponder {
 public:
  // `answer` fills the dialog's fields and says whether to press OK (else Cancel).
  explicit SessionDialogResponder(std::function<bool(CDlgMindaraSession&)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* session = dynamic_cast<CDlgMindaraSession*>(CWnd::FromWidget(QApplication::activeModalWidget()));
      if (!session) return;
      ++asked;
      const bool ok = answer_(*session);
      session->SendMessage(WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED), 0);
    });
    timer_.start(50);
  }
  void Stop() { timer_.stop(); }

  static std::string PatientId(CDlgMindaraSession& session) {
    return std::string(session.GetDlgItem(CDlgMindaraSession::kPatientIdEditId)->GetWindowText());
  }
  static void Type(CDlgMindaraSession& session, const char* patientId, const char* cableSerial) {
    if (patientId) session.GetDlgItem(CDlgMindaraSession::kPatientIdEditId)->SetWindowText(patientId);
    if (cableSerial) session.GetDlgItem(CDlgMindaraSession::kCableSerialEditId)->SetWindowText(cableSerial);
  }

  int asked = 0;

 private:
  std::function<bool(CDlgMindaraSession&)> answer_;
  QTimer timer_;
};

}  // namespace optiform::testing
