#include "platform/core/Fft.h"

#include "platform/core/Errors.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace {

using TComplex = std::complex<double>;

// Products written out: std::complex's operator* checks for infinities in a
// call of its own, which costs more than the butterfly.
inline TComplex Mul(TComplex a, TComplex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
inline TComplex MulConj(TComplex a, TComplex b) {
  return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

}  // namespace

size_t TRealFft::SizeFor(size_t n) { return n <= 2 ? 2 : std::bit_ceil(n); }

TRealFft::TRealFft(size_t n) : FN(n), FHalf(n / 2) {
  if (n < 2 || !std::has_single_bit(n) || n > (size_t(1) << 31))
    throw EInvalidArgument(QStringLiteral("Fourier transform: the length %1 is no power of two").arg(n));
  FTwiddle.resize(FHalf + 1);
  // Each factor from its own angle, the quarter turns exact.
  for (size_t k = 0; k <= FHalf; ++k) {
    const long double angle = -2 * std::numbers::pi_v<long double> * static_cast<long double>(k) /
                              static_cast<long double>(n);
    FTwiddle[k] = {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
  }
  if (n % 4 == 0) FTwiddle[n / 4] = {0, -1};
  FTwiddle[0] = {1, 0};
  FTwiddle[FHalf] = {-1, 0};
  // The factors of each length of butterfly in a row: len/2 − 1 ... len − 2
  // for length len.
  FStageTwiddle.resize(FHalf > 1 ? FHalf - 1 : 0);
  for (size_t len = 2; len <= FHalf; len *= 2)
    for (size_t j = 0; j < len / 2; ++j) FStageTwiddle[len / 2 - 1 + j] = FTwiddle[j * (n / len)];
  const int bits = std::countr_zero(FHalf);
  for (size_t i = 0; i < FHalf; ++i) {
    size_t j = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (size_t(1) << b)) j |= size_t(1) << (bits - 1 - b);
    if (i < j) {
      FSwap.push_back(static_cast<uint32_t>(i));
      FSwap.push_back(static_cast<uint32_t>(j));
    }
  }
}

template <bool Inverse>
void TRealFft::Butterflies(TComplex* a) const {
  for (size_t s = 0; s < FSwap.size(); s += 2) std::swap(a[FSwap[s]], a[FSwap[s + 1]]);
  // Length 2: the factor is 1.
  if (FHalf >= 2) {
    for (size_t start = 0; start < FHalf; start += 2) {
      const TComplex v = a[start + 1];
      a[start + 1] = a[start] - v;
      a[start] += v;
    }
  }
  // Butterflies of length len take their factors e^(∓2πi·j/len), j < len/2,
  // in a row from FStageTwiddle.
  for (size_t len = 4; len <= FHalf; len *= 2) {
    const size_t half = len / 2;
    const TComplex* w = FStageTwiddle.data() + (half - 1);
    for (size_t start = 0; start < FHalf; start += len) {
      TComplex* lo = a + start;
      TComplex* hi = lo + half;
      for (size_t j = 0; j < half; ++j) {
        const TComplex v = Inverse ? MulConj(hi[j], w[j]) : Mul(hi[j], w[j]);
        hi[j] = lo[j] - v;
        lo[j] += v;
      }
    }
  }
}

void TRealFft::Transform(TComplex* a, bool inverse) const {
  if (inverse)
    Butterflies<true>(a);
  else
    Butterflies<false>(a);
}

void TRealFft::Forward(std::span<const double> x, std::span<TComplex> spectrum) const {
  const size_t h = FHalf;
  TComplex* a = spectrum.data();
  // Even samples as real parts, odd samples as imaginary parts.
  for (size_t k = 0; k < h; ++k) a[k] = {x[2 * k], x[2 * k + 1]};
  Transform(a, false);
  // Z_k = E_k + i·O_k with E, O the transforms of the even and odd samples;
  // X_k = E_k + w^k·O_k.
  const TComplex z0 = a[0];
  a[0] = {z0.real() + z0.imag(), 0};
  a[h] = {z0.real() - z0.imag(), 0};
  for (size_t k = 1; k <= h / 2; ++k) {
    const size_t j = h - k;
    const TComplex zk = a[k], zj = a[j];
    const TComplex ek = 0.5 * (zk + std::conj(zj));
    const TComplex dk = zk - std::conj(zj);
    const TComplex ok{0.5 * dk.imag(), -0.5 * dk.real()};  // dk / (2i)
    const TComplex ej = 0.5 * (zj + std::conj(zk));
    const TComplex dj = zj - std::conj(zk);
    const TComplex oj{0.5 * dj.imag(), -0.5 * dj.real()};
    a[k] = ek + Mul(FTwiddle[k], ok);
    a[j] = ej + Mul(FTwiddle[j], oj);
  }
}

void TRealFft::Inverse(std::span<TComplex> spectrum, std::span<double> x) const {
  const size_t h = FHalf;
  TComplex* a = spectrum.data();
  // Back to Z_k = E_k + i·O_k with E_k = (X_k + conj X_(h−k))/2 and
  // O_k = (X_k − conj X_(h−k))·w^(−k)/2.
  {
    const double x0 = a[0].real(), xh = a[h].real();
    a[0] = {0.5 * (x0 + xh), 0.5 * (x0 - xh)};
  }
  for (size_t k = 1; k <= h / 2; ++k) {
    const size_t j = h - k;
    const TComplex xk = a[k], xj = a[j];
    const TComplex ek = 0.5 * (xk + std::conj(xj));
    const TComplex ok = MulConj(0.5 * (xk - std::conj(xj)), FTwiddle[k]);
    const TComplex ej = 0.5 * (xj + std::conj(xk));
    const TComplex oj = MulConj(0.5 * (xj - std::conj(xk)), FTwiddle[j]);
    a[k] = {ek.real() - ok.imag(), ek.imag() + ok.real()};
    a[j] = {ej.real() - oj.imag(), ej.imag() + oj.real()};
  }
  Transform(a, true);
  const double scale = 1.0 / static_cast<double>(h);
  for (size_t k = 0; k < h; ++k) {
    x[2 * k] = a[k].real() * scale;
    x[2 * k + 1] = a[k].imag() * scale;
  }
}
