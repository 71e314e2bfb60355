#pragma once
// The vector state as the processor reports it, and a drawing that leaves it
// as the window does; for the checks that the engine starts clean.
#include <QImage>
#include <QPainter>
#include <QString>

#if defined(__x86_64__)
#include <cpuid.h>

#include <cstdint>

// The processor reports which state components are in use: XGETBV with
// ECX = 1 (XINUSE), announced by CPUID leaf 0Dh, sub-leaf 1, EAX bit 2.
inline bool CanProbeVectorState() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  if (__get_cpuid_max(0, nullptr) < 0xD) return false;
  __cpuid_count(0xD, 1, a, b, c, d);
  return (a & (1u << 2)) != 0;
}

// The upper halves of the AVX registers are in use (XINUSE bit 2). Only where
// CanProbeVectorState().
inline bool UpperVectorHalvesInUse() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & (1u << 2)) != 0;
}
#else
inline bool CanProbeVectorState() { return false; }
inline bool UpperVectorHalvesInUse() { return false; }
#endif

// A small drawing as the window makes all the time: an image filled, a text
// and a line. On x86-64 Qt's drawing code (the fill, the line) leaves the upper
// halves of the AVX registers in use, the state the window's engine calls
// start from.
inline void DrawAsTheWindowDoes() {
  QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter p(&image);
  p.drawText(20, 40, QStringLiteral("ΔT 1,23 K"));
  p.drawLine(10, 10, 300, 180);
}

// Draws as the window does; true when that left the upper halves in use.
inline bool DrawLeavingUpperHalvesInUse() {
  DrawAsTheWindowDoes();
  return CanProbeVectorState() && UpperVectorHalvesInUse();
}
