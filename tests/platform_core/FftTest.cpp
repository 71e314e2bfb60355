// The real Fourier transform against the defining sums, and the circular
// convolution it is used for.
#include "platform/core/Fft.h"

#include "platform/core/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Reproducible input: the same n and seed always give the same values, uniform in [-1, 1).
std::vector<double> RandomSequence(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> x(n);
  for (double& v : x) v = d(rng);
  return x;
}

TEST(RealFft, MatchesTheDefiningSum) {
  for (size_t n : {2u, 4u, 8u, 16u, 64u, 512u, 2048u}) {
    SCOPED_TRACE(n);
    const std::vector<double> x = RandomSequence(n, static_cast<unsigned>(n));
    const TRealFft fft(n);
    // A real input of length n has n/2 + 1 independent bins, 0 to n/2; for n = 8 that is 5.
    ASSERT_EQ(fft.Bins(), n / 2 + 1);
    std::vector<std::complex<double>> spectrum(fft.Bins());
    fft.Forward(x, spectrum);
    double worst = 0;
    for (size_t k = 0; k < fft.Bins(); ++k) {
      long double re = 0, im = 0;
      for (size_t j = 0; j < n; ++j) {
        // Reducing j*k modulo n first keeps the angle below 2π, which keeps the long double cosine
        // accurate; n = 8, j = 5, k = 3 uses 15 % 8 = 7.
        const long double a = -2 * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n;
        re += x[j] * std::cos(a);
        im += x[j] * std::sin(a);
      }
      worst = std::max(worst, std::abs(spectrum[k] - std::complex<double>(double(re), double(im))));
    }
    // The allowed error grows with √n, to about 4.5e-12 at n = 2048.
    EXPECT_LT(worst, 1e-13 * std::sqrt(double(n)));
    std::vector<double> back(n);
    fft.Inverse(spectrum, back);
    // Forward then Inverse must give back the input, so Inverse carries the 1/n scaling.
    for (size_t j = 0; j < n; ++j) EXPECT_NEAR(back[j], x[j], 1e-14) << j;
  }
}

TEST(RealFft, ProductOfSpectraIsTheCircularConvolution) {
  const size_t n = 1024;
  const std::vector<double> a = RandomSequence(n, 1), b = RandomSequence(n, 2);
  const TRealFft fft(n);
  std::vector<std::complex<double>> sa(fft.Bins()), sb(fft.Bins());
  fft.Forward(a, sa);
  fft.Forward(b, sb);
  for (size_t k = 0; k < sa.size(); ++k) sa[k] *= sb[k];
  std::vector<double> c(n);
  fft.Inverse(sa, c);
  for (size_t i = 0; i < n; ++i) {
    long double s = 0;
    // Adding n before subtracting keeps the unsigned index from wrapping: i = 0, j = 1 reads b[n -
    // 1].
    for (size_t j = 0; j < n; ++j) s += static_cast<long double>(a[j]) * b[(i + n - j) % n];
    EXPECT_NEAR(c[i], double(s), 1e-12) << i;
  }
}

TEST(RealFft, SizesArePowersOfTwo) {
  // SizeFor rounds up to a power of two of at least 2, while the constructor refuses 0, 1 and any
  // size that is not a power of two.
  EXPECT_EQ(TRealFft::SizeFor(0), 2u);
  EXPECT_EQ(TRealFft::SizeFor(3), 4u);
  EXPECT_EQ(TRealFft::SizeFor(4096), 4096u);
  EXPECT_EQ(TRealFft::SizeFor(4097), 8192u);
  for (size_t n : {0u, 1u, 3u, 12u}) EXPECT_THROW(TRealFft{n}, EInvalidArgument) << n;
}

}  // namespace
