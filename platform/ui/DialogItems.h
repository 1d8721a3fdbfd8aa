#pragma once
// Small helpers over a window's child controls by id, as the programs' layouts and
// combo lists use them. A missing control is ignored (or gives the fallback).

#include "platform/ui/Wnd.h"

// A child window's rectangle in the parent's client coordinates.
CRect ChildRect(const CWnd& parent, const CWnd& child);
// The control's rectangle in the parent's client coordinates (empty when it is missing).
CRect ItemRect(const CWnd& parent, int id);
// Moves the control; a negative width or height keeps that of its rectangle now.
void MoveItem(const CWnd& parent, int id, int x, int y, int width = -1, int height = -1);
void ShowItem(const CWnd& parent, int id, bool show);
// The item data of a combo box's selected row, or the fallback without a selection.
int ComboSelectedData(const CWnd& parent, int id, int fallback);
// Selects the first row with this item data; with `clearFirst` no row stays selected
// when none has it.
void ComboSelectData(const CWnd& parent, int id, uint32_t data, bool clearFirst);
