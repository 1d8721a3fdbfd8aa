#pragma once
// A window that keeps what it paints: the texts drawn into it since its last paint began
// (DrawText, TextOut), each with the box it needs and the room it has, so the tests'
// text-fits check (platform/ui/testing/TextFits.h) finds a painted text that is cut off.

class CWnd;

// The property of the window's widget that holds them: a list of [text, need, room].
constexpr const char* kPaintedTextsProperty = "veltranePaintedTexts";

void KeepPaintedTexts(CWnd& window);
