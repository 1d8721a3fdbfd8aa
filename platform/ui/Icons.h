#pragma once
// Icons. A program draws its pictures in code and keeps each under its resource number;
// windows and buttons show them by handle, as they would icons loaded from resources:
//
//   RegisterIcon(IDI_PLAY, PlayPicture());        // once, at start
//   m_hPlay = LoadIcon(IDI_PLAY);
//   m_btnStart.SetIcon(m_hPlay);                  // a BS_ICON button
//   SetIcon(LoadIcon(IDR_MAINFRAME), TRUE);        // the window's own icon
//
// A handle stays valid for the life of the process.

#include "platform/ui/Types.h"

class QIcon;
class QImage;

struct IconResource;
using HICON = const IconResource*;

// Keeps `picture` as the icon with resource number `id` (a later call replaces the
// picture; handles given out before show the new one).
HICON RegisterIcon(UINT id, const QImage& picture);
// The icon with that resource number; null when the program has none.
HICON LoadIcon(UINT id);
// What the window layer shows of an icon (an empty icon for null).
QIcon IconPicture(HICON icon);
UINT IconResourceId(HICON icon);
