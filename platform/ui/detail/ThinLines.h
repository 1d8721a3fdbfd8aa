#pragma once
// Inside the window layer: one-pixel lines of an opaque colour written straight into an
// RGB32 image, pixel for pixel as the raster painter draws each segment as a line of its
// own with a one-pixel square-capped pen (the segment ending one step short of its last
// point), without the painter's work for each segment and each pixel.

#include "platform/ui/Types.h"

#include <QRgb>

class QImage;

namespace platform::ui::detail {

// `polylines` polylines one after the other, `counts` points each; segments between equal
// points are left out. False, with nothing drawn, when a point lies outside the image;
// else `reach` is the rectangle of every point, which holds every pixel drawn.
bool DrawThinPolylines(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines,
                       CRect& reach);

// The same pixels with every segment stepped pixel by pixel, none taken from the patterns
// of short segments: what those patterns are made from, to hold them against.
bool DrawThinPolylinesStepped(QImage& image, QRgb colour, const CPoint* points, const DWORD* counts, int polylines,
                              CRect& reach);

}  // namespace platform::ui::detail
