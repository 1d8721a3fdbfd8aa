#pragma once
// Message handler tables. A window class lists the messages it handles:
//
//   // in the class:   DECLARE_MESSAGE_MAP()
//   BEGIN_MESSAGE_MAP(CNexoraDlg, CDialog)
//     ON_MESSAGE(WM_USER + 100, &CNexoraDlg::OnSetRmsMultiplier)
//     ON_BN_CLICKED(IDC_START, &CNexoraDlg::OnStart)
//     ON_REGISTERED_MESSAGE(g_nFiltersUpdateMsg, &CNexoraDlg::OnFiltersUpdate)
//   END_MESSAGE_MAP()
//
// A message is looked up in the class's table, then in its base classes' tables; what no
// table handles goes to the window's virtual handlers (OnCommand, OnTimer, OnPaint, ...).

#include "platform/ui/Messages.h"

class CWnd;
struct MessageEntry;

using MessageHandlerCall = LRESULT (*)(CWnd* window, const MessageEntry& entry, WPARAM wParam, LPARAM lParam);

struct MessageEntry {
  UINT message;          // the window message (WM_COMMAND for commands and notifications)
  UINT code;             // notification code for WM_COMMAND entries
  UINT idFirst;          // control or command id range for WM_COMMAND entries
  UINT idLast;
  const UINT* registered;  // a registered message, read when the message arrives
  MessageHandlerCall call;  // null ends the table
};

struct MessageMap {
  const MessageMap* (*base)();
  const MessageEntry* entries;
};

#define DECLARE_MESSAGE_MAP()                   \
 public:                                        \
  static const MessageMap* GetThisMessageMap(); \
                                                \
 protected:                                     \
  const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass = theClass;                                                     \
    using TheBaseClass = baseClass;                                                 \
    static const MessageEntry entries[] = {

#define END_MESSAGE_MAP()                                       \
  { 0, 0, 0, 0, nullptr, nullptr }                              \
  };                                                            \
  static const MessageMap map{&TheBaseClass::GetThisMessageMap, entries}; \
  return &map;                                                  \
  }

// LRESULT Handler(WPARAM, LPARAM)
#define ON_MESSAGE(msg, memberFn)                                                        \
  {msg, 0, 0, 0, nullptr, [](CWnd* w, const MessageEntry&, WPARAM a, LPARAM b) -> LRESULT { \
     return (static_cast<ThisClass*>(w)->*(memberFn))(a, b);                             \
   }},

// LRESULT Handler(WPARAM, LPARAM) for a message number held in a variable
#define ON_REGISTERED_MESSAGE(msgVariable, memberFn)                                       \
  {0, 0, 0, 0, &(msgVariable), [](CWnd* w, const MessageEntry&, WPARAM a, LPARAM b) -> LRESULT { \
     return (static_cast<ThisClass*>(w)->*(memberFn))(a, b);                               \
   }},

// void Handler() for one notification code of one control (or a menu command, code 0)
#define ON_CONTROL(notifyCode, id, memberFn)                                                      \
  {WM_COMMAND, notifyCode, UINT(id), UINT(id), nullptr,                                           \
   [](CWnd* w, const MessageEntry&, WPARAM, LPARAM) -> LRESULT {                                  \
     (static_cast<ThisClass*>(w)->*(memberFn))();                                                 \
     return 0;                                                                                    \
   }},

// void Handler(UINT id) for one notification code of a range of controls
#define ON_CONTROL_RANGE(notifyCode, firstId, lastId, memberFn)                                   \
  {WM_COMMAND, notifyCode, UINT(firstId), UINT(lastId), nullptr,                                  \
   [](CWnd* w, const MessageEntry&, WPARAM a, LPARAM) -> LRESULT {                                \
     (static_cast<ThisClass*>(w)->*(memberFn))(LOWORD(a));                                        \
     return 0;                                                                                    \
   }},

#define ON_COMMAND(id, memberFn) ON_CONTROL(0, id, memberFn)
#define ON_COMMAND_RANGE(firstId, lastId, memberFn) ON_CONTROL_RANGE(0, firstId, lastId, memberFn)
#define ON_BN_CLICKED(id, memberFn) ON_CONTROL(BN_CLICKED, id, memberFn)
#define ON_EN_CHANGE(id, memberFn) ON_CONTROL(EN_CHANGE, id, memberFn)
#define ON_EN_KILLFOCUS(id, memberFn) ON_CONTROL(EN_KILLFOCUS, id, memberFn)
#define ON_EN_SETFOCUS(id, memberFn) ON_CONTROL(EN_SETFOCUS, id, memberFn)
#define ON_CBN_SELCHANGE(id, memberFn) ON_CONTROL(CBN_SELCHANGE, id, memberFn)
#define ON_CBN_EDITCHANGE(id, memberFn) ON_CONTROL(CBN_EDITCHANGE, id, memberFn)
#define ON_CBN_DROPDOWN(id, memberFn) ON_CONTROL(CBN_DROPDOWN, id, memberFn)
#define ON_LBN_SELCHANGE(id, memberFn) ON_CONTROL(LBN_SELCHANGE, id, memberFn)
#define ON_LBN_DBLCLK(id, memberFn) ON_CONTROL(LBN_DBLCLK, id, memberFn)

// void Handler(NMHDR*, LRESULT*) for a WM_NOTIFY code of one control
#define ON_NOTIFY(notifyCode, id, memberFn)                                                      \
  {WM_NOTIFY, UINT(notifyCode), UINT(id), UINT(id), nullptr,                                     \
   [](CWnd* w, const MessageEntry&, WPARAM, LPARAM b) -> LRESULT {                               \
     LRESULT result = 0;                                                                         \
     (static_cast<ThisClass*>(w)->*(memberFn))(reinterpret_cast<NMHDR*>(b), &result);            \
     return result;                                                                              \
   }},
