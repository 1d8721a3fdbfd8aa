#pragma once
// Smart controls: standard controls that remember whether the operator touched them.
//
// The operator's first interaction sets the modified flag; the report-driven setters
// (…UnlessModified) do nothing while it is set, so a report never overwrites what the
// operator is editing, and SaveToTessaly sends only the fields whose flag is set. Only
// the operator's input sets the flag: a typed character (also one that the integer and
// number edits drop), a click, a pick from a list. Programmatic changes and pasting
// through the context menu do not. The dialogs bind them to their controls with
// DDX_Control.

#include "Optiform/OptiformExport.h"
#include "platform/ui/Controls.h"

class OPTIFORM_EXPORT SmartCheck : public CButton {
 public:
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }
  void SetCheckUnlessModified(int state);

 protected:
  void OnAttached() override;

 private:
  bool m_bModified = false;
};

class OPTIFORM_EXPORT SmartComboBox : public CComboBox {
 public:
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }
  void SetCurSelUnlessModified(int row);
  // "<none>" (item data 0) and the analog inputs of the processor (1..3), or of every
  // processor when the instance offers channels of all processors together; each row's
  // item data is its channel. An operator's pick is kept when its channel is still listed.
  void FillAnalogInputs(unsigned char processor);

 protected:
  void OnAttached() override;
  bool OnWidgetEvent(QEvent* event) override;

 private:
  bool m_bModified = false;
};

class OPTIFORM_EXPORT SmartEdit : public CEdit {
 public:
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }
  void SetTextUnlessModified(const char* text);
  bool IsReadOnly() const;

 protected:
  bool OnWidgetEvent(QEvent* event) override;
  // Whether a typed character (8 for backspace, control codes for Ctrl+letter) is processed.
  virtual bool AcceptsCharacter(int character) const;

 private:
  bool m_bModified = false;
};

class OPTIFORM_EXPORT SmartIntEdit : public SmartEdit {
 public:
  void SetValue(int value);
  void SetValue(unsigned int value);
  // The leading integer of the text (0 when there is none), held to the range of int.
  int GetValue() const;
  // The text taken as an unsigned number ("-1" is 4294967295), as colour values are kept.
  unsigned int GetUnsignedValue() const;
  void SetMax(int value, BOOL active);
  void SetMin(int value, BOOL active);
  // Writes the active bound that the value passes, maximum first.
  void Clamp();

 protected:
  bool AcceptsCharacter(int character) const override;

 private:
  int m_nMax = 0;
  BOOL m_bMaxActive = FALSE;
  int m_nMin = 0;
  BOOL m_bMinActive = FALSE;
};

class OPTIFORM_EXPORT SmartNumEdit : public SmartEdit {
 public:
  void SetValue(float value);  // one decimal
  float GetValue() const;      // the leading number of the text, 0 when there is none
  void SetMax(float value, BOOL active);
  void SetMin(float value, BOOL active);
  void Clamp();

 protected:
  bool AcceptsCharacter(int character) const override;

 private:
  float m_fMax = 0;
  BOOL m_bMaxActive = FALSE;
  float m_fMin = 0;
  BOOL m_bMinActive = FALSE;
};
