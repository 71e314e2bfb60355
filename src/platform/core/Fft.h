#pragma once
// The discrete Fourier transform of real sequences whose length is a power of
// two, for convolutions of long series: an iterative radix-2 transform of half
// the length on the packed even and odd samples, with the twiddle factors
// computed once (each directly from cos and sin, so that their rounding does
// not pile up over the stages). Double precision throughout.
//
// An object is immutable once built and may be shared between threads; the
// transforms work in buffers the caller owns and allocate nothing.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TRealFft {
public:
  // n: the length, a power of two of at least 2 (anything else raises
  // EInvalidArgument).
  explicit TRealFft(size_t n);

  size_t Size() const { return FN; }
  // Spectral values of a real sequence that are kept: n/2 + 1 (the others are
  // their complex conjugates).
  size_t Bins() const { return FHalf + 1; }

  // X_k = Σ x_j·e^(−2πi·jk/n) for k = 0 ... n/2. x holds n values, spectrum
  // Bins() values.
  void Forward(std::span<const double> x, std::span<std::complex<double>> spectrum) const;
  // The inverse of Forward (scaled by 1/n): x from its Bins() spectral values.
  // The spectrum is used as work space and left undefined.
  void Inverse(std::span<std::complex<double>> spectrum, std::span<double> x) const;

  // The smallest power of two that is at least n (and at least 2).
  static size_t SizeFor(size_t n);

private:
  // The complex transform of length n/2 in place, unscaled; inverse with the
  // conjugate twiddles.
  void Transform(std::complex<double>* a, bool inverse) const;
  template <bool Inverse>
  void Butterflies(std::complex<double>* a) const;

  size_t FN = 0;
  size_t FHalf = 0;
  std::vector<std::complex<double>> FTwiddle;  // e^(−2πi·k/n), k = 0 ... n/2
  std::vector<std::complex<double>> FStageTwiddle;  // the factors of each stage in a row
  std::vector<uint32_t> FSwap;                 // pairs (i, j), i < j, of the bit-reversal permutation
};
