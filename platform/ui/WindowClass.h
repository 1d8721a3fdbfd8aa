#pragma once
// Registered window classes: a display window names its class in PreCreateWindow, and the
// class decides how the window draws and what the mouse shows over it.
//
//   BOOL CSpkDisp::PreCreateWindow(CREATESTRUCT& cs) {
//     WNDCLASS wc{};
//     wc.style = CS_OWNDC | CS_DBLCLKS;
//     wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
//     wc.lpszClassName = "qzSpikeDisplay";
//     if (!AfxRegisterClass(&wc)) return FALSE;
//     cs.lpszClass = wc.lpszClassName;
//     return CWnd::PreCreateWindow(cs);
//   }
//
// CS_OWNDC: the window keeps what is drawn into it. Drawing through a CClientDC shows at
//   once and stays; OnPaint runs only after the window was invalidated (Invalidate,
//   InvalidateRect, RedrawWindow, a size change, the first show), preceded by
//   WM_ERASEBKGND (OnEraseBkgnd) when the invalidation asked for erasing. Being covered
//   and shown again paints nothing.
// CS_DBLCLKS: the second press of a double click comes as WM_LBUTTONDBLCLK; a window of
//   a class without it gets a second WM_LBUTTONDOWN. (A window made without a class
//   always gets WM_LBUTTONDBLCLK.)
// hCursor: shown over the window unless its WM_SETCURSOR handler sets another.

#include "platform/ui/Cursor.h"
#include "platform/ui/Icons.h"
#include "platform/ui/Types.h"

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

struct WNDCLASS {
  UINT style;
  HICON hIcon;
  HCURSOR hCursor;
  const char* lpszClassName;
};

// What CreateEx is about to make; PreCreateWindow may change it.
struct CREATESTRUCT {
  DWORD dwExStyle;
  const char* lpszClass;  // null: a plain window of no class
  const char* lpszName;
  DWORD style;
  int x;
  int y;
  int cx;
  int cy;
  HWND hwndParent;
  UINT id;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Registers the class under its name for the life of the process. TRUE when it is
// registered now, or was already with the same style and cursor; FALSE for an empty
// name or a name taken by a different class.
BOOL AfxRegisterClass(const WNDCLASS* windowClass);
// Registers a class with a name made from its parts (the same parts give the same name)
// and gives that name, valid for the life of the process.
const char* AfxRegisterWndClass(UINT style, HCURSOR cursor = nullptr, HICON icon = nullptr);
// Fills `windowClass` with a registered class; FALSE when there is none of that name.
BOOL GetClassInfo(const void* module, const char* className, WNDCLASS* windowClass);
