#pragma once
// Opens the shared dialog a Properties command chose (Rigtree/core/Properties.h), run
// modally over the list pane, or shows the refusal. The list pane holds the opener by
// interface, so tests record the choices instead of running dialogs.

#include "Rigtree/core/Properties.h"

class CWnd;

class IPropertiesDialogs {
 public:
  virtual ~IPropertiesDialogs() = default;
  virtual void Open(const rigtree::DialogChoice& choice, CWnd* parent) = 0;
};

// The dialogs of the shared dialogs library.
class COptiformDialogs : public IPropertiesDialogs {
 public:
  explicit COptiformDialogs(std::string cartType) : m_strCartType(std::move(cartType)) {}
  void Open(const rigtree::DialogChoice& choice, CWnd* parent) override;

 private:
  std::string m_strCartType;
};
