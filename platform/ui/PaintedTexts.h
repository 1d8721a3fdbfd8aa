#pragma once
// A window that keeps what it paints: the texts drawn into it since its last paint began
// (DrawText, TextOut), each with the box it needs, the room it has and its font, so the
// tests' text-fits check (platform/ui/testing/TextFits.h) finds a painted text that is cut
// off, and tests see which font a text was drawn in.

class CWnd;

// The property of the window's widget that holds them: a list of [text, need, room, font].
constexpr const char* kPaintedTextsProperty = "veltranePaintedTexts";

void KeepPaintedTexts(CWnd& window);
