#pragma once
// The print preview's geometry as plain functions: the zoom that fits the
// page into a box, the size of the drawn paper in screen pixels, the mapping
// of page units (0.1 mm) onto the preview, and the way back from a mouse
// position. The preview shows the paper plus a strip of 2.2 mm to the right
// and below; at 100 % one millimetre of paper is one millimetre on a screen
// whose metrics are right.
#include "platform/core/Canvas.h"

inline constexpr int PreviewStrip = 22;  // 0.1 mm beside and below the paper
inline constexpr int PreviewMinBox = 20;  // pixels a fit zoom assumes at least

struct TPreviewGeometry {
  int PaperWidth = 2100;   // 0.1 mm
  int PaperHeight = 2970;  // 0.1 mm
  TDeviceMetrics Screen;   // pixels and millimetres of the screen
  int Zoom = 100;          // percent

  // The zoom in percent that shows the page width (AWholePage false) or the
  // whole page in a box of ABoxWidth x ABoxHeight pixels (20 pixels taken off
  // for the scroll bars, but at least 20 left).
  int FitZoom(int ABoxWidth, int ABoxHeight, bool AWholePage) const;
  // The preview's size in pixels (paper and strip) at Zoom.
  TPoint Extent() const;
  // Page units onto preview pixels counted from the paper's corner.
  TMapping Mapping() const;
  // A preview pixel (from the paper's corner) to page units, and back.
  TPoint ToPage(const TPoint& APixel) const;
  TRect ToPreview(const TRect& APage) const;
  // A point of a scrolled viewport: AScroll is how far the preview is scrolled.
  TPoint ViewportToPage(const TPoint& AViewport, const TPoint& AScroll) const {
    return ToPage({AViewport.X + AScroll.X, AViewport.Y + AScroll.Y});
  }
};

// A user field moved by a drag from ASource to ATarget (page units): whole
// millimetres, the part of a millimetre dropped toward zero.
TPoint DraggedFieldPosition(const TPoint& AFieldMm, const TPoint& ASource, const TPoint& ATarget);
