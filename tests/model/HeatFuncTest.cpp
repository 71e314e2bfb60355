#include "model/HeatFunc.h"
#include "platform/core/NumUtils.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

// One line of tests/data/heatfunc_reference.txt: a kind and its numbers, the
// last one the reference value (kept in extended precision).
struct TRefLine {
  QString Kind;
  std::vector<double> Args;
  long double Value;
};

std::vector<TRefLine> ReferenceLines(const QString& kind) {
  QFile f(TestDataPath("heatfunc_reference.txt"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
  std::vector<TRefLine> out;
  while (!f.atEnd()) {
    const QString line = QString::fromLatin1(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
    if (parts[0] != kind) continue;
    TRefLine r{parts[0], {}, std::strtold(parts.last().toLatin1().constData(), nullptr)};
    for (int i = 1; i + 1 < parts.size(); ++i) r.Args.push_back(std::strtod(parts[i].toLatin1().constData(), nullptr));
    out.push_back(r);
  }
  EXPECT_FALSE(out.empty()) << kind.toStdString();
  return out;
}

// Distance of v from the reference in units of the last place of the reference
// rounded to double.
double UlpError(double v, long double ref) {
  const double r = static_cast<double>(ref);
  if (r == 0) return v == 0 ? 0 : INFINITY;
  const double ulp = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
  return static_cast<double>(std::fabs(static_cast<long double>(v) - ref) / ulp);
}

double RelError(double v, double ref) { return std::fabs(v - ref) / std::fabs(ref); }

double ErfScale(double H, double r) { return H / (2 * std::numbers::sqrt2 * r); }

// The cylinder-source integral exactly as the model describes it, with the
// unscaled Bessel function and the incomplete-gamma error function; usable
// while (c + 10)² stays below the overflow of I0.
double LiteralCylinderIntegral(double c, double H, double r) {
  auto f = [&](double u) {
    return std::exp(-u * u) / u * BesselI(0, u * u).real() * Erf(H * u / (2 * std::sqrt(2.0) * r));
  };
  auto estimate = [&](int n) {
    const TGaussLegendreHalf g = GaussLegendreRule(n);
    double s = 0;
    for (size_t i = 0; i < g.X.size(); ++i) s += g.W[i] * (f(c + 5 - 5 * g.X[i]) + f(c + 5 + 5 * g.X[i]));
    return 5 * s;
  };
  double old = estimate(2);
  double next = old;
  for (int n = 4; n <= 512; n *= 2) {
    next = estimate(n);
    if (std::fabs(old - next) < std::fabs(1e-4 * next) || std::fabs(old - next) < 1e-4 * 1e-4) break;
    old = next;
  }
  return next;
}

}  // namespace

// ---- Exponential integral and the line source ----

TEST(ExpIntegral, ValuesAndDomain) {
  struct {
    double u, e1;
  } cases[] = {{0.01, 4.037928}, {0.1, 1.823244}, {0.5, 0.559599}, {1.0, 0.219249}};
  for (auto c : cases) EXPECT_NEAR(ExpIntegral(c.u), c.e1, 5e-7) << c.u;
  EXPECT_EQ(ExpIntegral(0.0), 1.0);
  EXPECT_EQ(ExpIntegral(-3.0), 1.0);
  EXPECT_EQ(ExpIntegral(-INFINITY), 1.0);
  EXPECT_EQ(ExpIntegral(INFINITY), 0.0);
  EXPECT_TRUE(std::isnan(ExpIntegral(NaN)));
}

TEST(ExpIntegral, ThresholdsBelongAsWritten) {
  auto low = [](double u) { return -0.57683 - 0.999945 * std::log(u) + 0.983655 * u + 0.043556 * (u * u); };
  auto mid = [](double u) { return -0.563271 - 0.996011 * std::log(u) + 0.947691 * u - 0.165432 * (u * u); };
  auto high = [](double u) { return 0.731276 * std::exp(-std::pow(u - 0.404919, 0.820728) / 0.54219); };
  // A compiler may contract or reorder the formula's operations differently in
  // the test and in the model, so values agree within a few units in the last
  // place; the neighbouring formulas differ at the thresholds by far more, so
  // each case still names one.
  constexpr double ulps = 4;
  ASSERT_GT(UlpError(low(0.063097), mid(0.063097)), 1e6);
  ASSERT_GT(UlpError(mid(0.501257), high(0.501257)), 1e6);
  const struct {
    double U, Expected;
  } cases[] = {{0.063096, low(0.063096)},
               {0.063097, mid(0.063097)},
               {0.501257, mid(0.501257)},
               {0.501258, high(0.501258)}};
  for (const auto& c : cases)
    EXPECT_LE(UlpError(ExpIntegral(c.U), c.Expected), ulps)
        << "u " << c.U << ": " << ExpIntegral(c.U) << " against " << c.Expected;
}

TEST(LineSource, TenHoursOfHeating) {
  // u = 0.06²·2e6/(4·2·36000) = 0.025; the resistance enters as q·RB/(2π).
  const double dT = TemperatureResponse(cmLineSource, 50, 2e6, 0.6, 2, 0.06, 36000, 100);
  EXPECT_NEAR(dT, 11.0144, 5e-5);
  EXPECT_DOUBLE_EQ(dT, 50 * (ExpIntegral(0.025) / (4 * Pi * 2) + 0.6 / (2 * Pi)));
}

// ---- The cylinder source ----

TEST(CylinderSource, MatchesIndependentIntegration) {
  // Adaptive high-precision integration of the same integral (upper limit
  // c + 10), over c from 1e-3 (long times, small radii) to 100 (first seconds,
  // large radii), for a 1 m and a 100 m heater.
  for (const TRefLine& ref : ReferenceLines("cyl")) {
    const double c = ref.Args[0], H = ref.Args[1], r = ref.Args[2];
    const double I = CylinderIntegral(c, ErfScale(H, r));
    EXPECT_TRUE(std::isfinite(I) && I > 0) << c << " " << H;
    EXPECT_LT(RelError(I, static_cast<double>(ref.Value)), 1e-3) << "c " << c << " H " << H << " I " << I;
  }
}

TEST(CylinderSource, EqualsTheLiteralRule) {
  // The fast integrand (scaled Bessel function, C library erf) must not move
  // the quadrature result: compare with the rule evaluated with BesselI and Erf
  // themselves, as long as the unscaled I0 stays finite.
  for (double H : {1.0, 100.0}) {
    for (double c : {1e-3, 0.01, 0.0833, 0.3, 1.0, 2.5, 5.48, 10.0, 16.0}) {
      const double literal = LiteralCylinderIntegral(c, H, 0.06);
      const double fast = CylinderIntegral(c, ErfScale(H, 0.06));
      EXPECT_LT(RelError(fast, literal), 1e-12) << "c " << c << " H " << H;
    }
  }
}

TEST(CylinderSource, ResponseFromTheParameters) {
  // r = 0.06, ρc = 2e6, λ = 2 give c = sqrt(1800/t); at t = 180000 s c = 0.1.
  for (const TRefLine& ref : ReferenceLines("cyl")) {
    if (ref.Args[0] != 0.1) continue;
    const double H = ref.Args[1];
    const double expected = 50 / (2 * Pi) * (0.1 + static_cast<double>(ref.Value) / 2);
    EXPECT_LT(RelError(TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 2, 0.06, 180000, H), expected), 1e-4) << H;
  }
}

TEST(CylinderSource, FiniteWhereTheUnscaledProductOverflows) {
  // First half second with r = 0.026 (c = 26) and the first minute of a large
  // borehole: e^(-u²) underflows and I0(u²) overflows at the upper nodes.
  for (auto [r, t] : {std::pair{0.026, 0.5}, std::pair{0.075, 1.0}, std::pair{0.2, 0.01}}) {
    for (double H : {1.0, 100.0}) {
      const double dT = TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 2, r, t, H);
      const double rbOnly = 50 / (2 * Pi) * 0.1;
      EXPECT_TRUE(std::isfinite(dT)) << r << " " << t;
      EXPECT_GT(dT, rbOnly);
      EXPECT_LT(dT, rbOnly + 1.0);
    }
  }
}

TEST(CylinderSource, DegenerateArguments) {
  // A radius of 0 used to hang the error function; now it is refused at once.
  EXPECT_TRUE(std::isnan(TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 2, 0.0, 3600, 100)));
  EXPECT_TRUE(std::isnan(TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 2, -0.06, 3600, 100)));
  EXPECT_TRUE(std::isnan(TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 2, NaN, 3600, 100)));
  EXPECT_TRUE(std::isnan(TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 0, 0.06, 3600, 100)));
  EXPECT_TRUE(std::isnan(TemperatureResponse(cmZylinder, 50, NaN, 0.1, 2, 0.06, 3600, 100)));
  // At t = 0 only the resistance term is left, for both methods alike.
  EXPECT_DOUBLE_EQ(TemperatureResponse(cmZylinder, 50, 2e6, 0.3, 2, 0.06, 0, 100), 50 / (2 * Pi) * 0.3);
  EXPECT_DOUBLE_EQ(TemperatureResponse(cmLineSource, 50, 2e6, 0.3, 2, 0.06, 0, 100), 50 * (0.3 / (2 * Pi)));
  EXPECT_TRUE(std::isnan(CylinderIntegral(NaN, 5)));
  EXPECT_TRUE(std::isnan(CylinderIntegral(0.1, NaN)));
}

TEST(CylinderSource, CloseToTheLineSourceAtLongTimes) {
  // For a long heater at long times both models agree within a few per cent of
  // the ground term (the cylinder drops the tail beyond c + 10).
  const double line = TemperatureResponse(cmLineSource, 50, 2e6, 0, 2, 0.06, 259200, 100);
  const double cyl = TemperatureResponse(cmZylinder, 50, 2e6, 0, 2, 0.06, 259200, 100);
  EXPECT_LT(RelError(cyl, line), 0.05);
}

// ---- Steps ----

TEST(ResponseSteps, Superposition) {
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    auto R = [m](double q, double t) { return TemperatureResponse(m, q, 2.2e6, 0.12, 2.4, 0.065, t, 80); };
    auto S = [m](const TMtx& s, double t) { return TemperatureResponseSteps(m, s, 2.2e6, 0.12, 2.4, 0.065, t, 80); };
    TMtx one(1, 2);
    one(0, 0) = 3600;
    one(0, 1) = 45;
    TMtx three(3, 2);
    const double rows[3][2] = {{3600, 40}, {7200, 55}, {10800, 30}};
    for (int i = 0; i < 3; ++i) three(i, 0) = rows[i][0], three(i, 1) = rows[i][1];
    TMtx flat = three;
    flat(1, 1) = 40;

    // One row: the constant-rate response, also after its time.
    EXPECT_EQ(S(one, 1800), R(45, 1800));
    EXPECT_EQ(S(one, 9000), R(45, 9000));
    // Before the first step time only the first rate counts; a step whose time
    // equals t is not yet counted.
    EXPECT_EQ(S(three, 1000), R(40, 1000));
    EXPECT_EQ(S(three, 3600), R(40, 3600));
    EXPECT_EQ(S(three, 5000), R(40, 5000) + R(15, 5000 - 3600));
    EXPECT_EQ(S(three, 9000), R(40, 9000) + R(15, 9000 - 3600) + R(-25, 9000 - 7200));
    // Beyond the last row its rate (30) holds: no third change is added.
    EXPECT_EQ(S(three, 20000), R(40, 20000) + R(15, 20000 - 3600) + R(-25, 20000 - 7200));
    // Equal consecutive rates add nothing.
    EXPECT_EQ(S(flat, 9000), R(40, 9000) + R(-10, 9000 - 7200));
    // No rate at all: no response.
    EXPECT_TRUE(std::isnan(S(TMtx(), 5000)));
    EXPECT_TRUE(std::isnan(S(TMtx(3, 1), 5000)));
  }
}

// ---- Fast entry points for the fits ----

TEST(ResponseModel, BitForBitEqualToTheSingleCalls) {
  std::vector<double> t;
  for (double x = 30; x < 3e5; x *= 1.37) t.push_back(x);
  TMtx steps(3, 2);
  const double rows[3][2] = {{3600, 40}, {7200, 55}, {10800, 30}};
  for (int i = 0; i < 3; ++i) steps(i, 0) = rows[i][0], steps(i, 1) = rows[i][1];
  for (TCalcMethod m : {cmLineSource, cmZylinder}) {
    const TResponseModel model(m, 1.9e6, 0.09, 2.7, 0.07, 1);
    std::vector<double> k(t.size()), resp(t.size());
    model.Kernels(t, k);
    model.Responses(-35, t, resp);
    for (size_t i = 0; i < t.size(); ++i) {
      const double single = TemperatureResponse(m, -35, 1.9e6, 0.09, 2.7, 0.07, t[i], 1);
      EXPECT_EQ(resp[i], single);
      EXPECT_EQ(model.RateFactor(-35) * k[i], single);
      EXPECT_EQ(model.ResponseSteps(steps, t[i]),
                TemperatureResponseSteps(m, steps, 1.9e6, 0.09, 2.7, 0.07, t[i], 1));
    }
  }
}

// The line source's kernels from given logarithms of the times take the same
// piece of the well function as Kernel and agree with it to rounding; where u
// leaves the logarithmic pieces (early times, ρc or λ not above 0, NaN) they
// are Kernel's own values.
TEST(ResponseModel, LineKernelsFromLogarithmsOfTheTimes) {
  struct TCase {
    const char* Name;
    double RhoC, Lambda;
  };
  const TCase cases[] = {
      {"ground", 2.2e6, 2.4},     {"thin grout", 1.2e6, 0.6}, {"rock", 3.1e6, 5.5},
      {"rhoC 0", 0, 2.4},         {"rhoC < 0", -2e6, 2.4},    {"lambda < 0", 2.2e6, -1.5},
      {"lambda NaN", 2.2e6, NaN}, {"rhoC inf", INFINITY, 2.4}};
  std::vector<double> t;
  for (double x = 1e-3; x < 1e8; x *= 1.0137) t.push_back(x);
  // Times at which u falls next to either threshold of the pieces.
  const double a = 0.07 * 0.07 * 2.2e6 / (4 * 2.4);
  for (double u : {0.063097, 0.501257})
    for (double f : {1 - 1e-15, 1.0, 1 + 1e-15}) t.push_back(a / (u * f));
  std::vector<double> logT(t.size()), out(t.size());
  for (size_t i = 0; i < t.size(); ++i) logT[i] = std::log(t[i]);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TResponseModel model(cmLineSource, c.RhoC, 0.09, c.Lambda, 0.07, 1);
    model.LineKernels(t, logT, out);
    for (size_t i = 0; i < t.size(); ++i) {
      const double k = model.Kernel(t[i]);
      if (std::isnan(k)) {
        EXPECT_TRUE(std::isnan(out[i])) << t[i];
        continue;
      }
      const double u = 0.07 * 0.07 * c.RhoC / (4 * c.Lambda * t[i]);
      if (!(u > 0 && u <= 0.501257))
        EXPECT_EQ(out[i], k) << t[i];
      else
        EXPECT_LE(std::fabs(out[i] - k), 1e-13 * std::fabs(k)) << t[i];
    }
  }
  // The cylinder source has no such shortcut: its own kernels.
  const TResponseModel cylinder(cmZylinder, 2.2e6, 0.09, 2.4, 0.07, 1);
  std::vector<double> k(t.size());
  cylinder.Kernels(std::span(t).first(200), std::span(k).first(200));
  cylinder.LineKernels(std::span(t).first(200), std::span(logT).first(200), std::span(out).first(200));
  for (size_t i = 0; i < 200; ++i) EXPECT_EQ(out[i], k[i]);
}

TEST(ResponseModel, SameResultsFromSeveralThreads) {
  std::vector<double> t;
  for (int i = 1; i <= 200; ++i) t.push_back(i * 1300.0);
  std::vector<double> serial(t.size());
  for (size_t i = 0; i < t.size(); ++i) serial[i] = TemperatureResponse(cmZylinder, 50, 2e6, 0.1, 2, 0.06, t[i], 1);
  std::vector<std::vector<double>> results(6, std::vector<double>(t.size()));
  std::vector<std::thread> threads;
  for (auto& out : results)
    threads.emplace_back([&t, &out] { TResponseModel(cmZylinder, 2e6, 0.1, 2, 0.06, 1).Responses(50, t, out); });
  for (auto& th : threads) th.join();
  for (const auto& out : results) EXPECT_EQ(out, serial);
}

// The tabulated kernel that draws cylinder-source curves over many steps
// stays within 1e-6 of the exact superposition (the drawing's budget), over
// probes and grounds from a thin double-U pipe to a wide borehole, at times
// from the first seconds to days and with rates that change at every minute.
// (The line source's well function is a piecewise approximation whose pieces
// meet with a kink; it is cheap enough to be evaluated directly.)
TEST(TabulatedKernel, WithinOneMillionthOfTheDirectSum) {
  struct TGround {
    double RhoC, RB, Lambda, r, H;
  } const grounds[] = {{2.18e6, 0.1, 3, 0.0262, 100}, {2.4e6, 0.6, 2.3, 0.0825, 208}, {1.2e6, 0.05, 0.8, 0.063, 18.3}};
  TMtx steps(900, 2);
  for (int j = 0; j < steps.Rows(); ++j) {
    steps(j, 0) = 60.0 * (j + 1) + 0.25 * std::sin(j);
    steps(j, 1) = j > 300 && j < 330 ? 5 : 50 + 4 * std::sin(j / 50.0) + 0.5 * std::sin(j * 0.7);
  }
  for (TCalcMethod m : {cmZylinder}) {
    for (const TGround& g : grounds) {
      SCOPED_TRACE(testing::Message() << "r " << g.r);
      const TResponseModel model(m, g.RhoC, g.RB, g.Lambda, g.r, g.H);
      const double tMax = 60.0 * 1000;
      const TTabulatedKernel table(model, tMax * 1e-9, tMax);
      double worstKernel = 0, worstSum = 0;
      for (double t = 1e-3; t <= tMax; t *= 1.0137)
        worstKernel = std::max(worstKernel, std::fabs(table.Kernel(t) / model.Kernel(t) - 1));
      for (double t = 7.3; t <= tMax; t += 97.1)
        worstSum = std::max(worstSum, std::fabs(table.ResponseSteps(steps, t) / model.ResponseSteps(steps, t) - 1));
      EXPECT_LT(worstKernel, 1e-6);
      EXPECT_LT(worstSum, 1e-6);
      // Outside its range the kernel is the model's own.
      EXPECT_EQ(table.Kernel(tMax * 2), model.Kernel(tMax * 2));
      EXPECT_EQ(table.Kernel(tMax * 1e-10), model.Kernel(tMax * 1e-10));
    }
  }
}

// Many times at once give each time's own sum, bit for bit: in any order,
// before the first step, beyond the table's range, at a step's own time, with
// steps whose rate does not change, for any count of times.
TEST(TabulatedKernel, ManyTimesAsEachOnItsOwn) {
  const TResponseModel model(cmZylinder, 2.4e6, 0.6, 2.3, 0.0825, 208);
  const double tMax = 60.0 * 400;
  const TTabulatedKernel table(model, tMax * 1e-9, tMax);
  TMtx steps(400, 2);
  for (int j = 0; j < steps.Rows(); ++j) {
    steps(j, 0) = 60.0 * (j + 1);
    steps(j, 1) = j % 7 == 3 ? steps(j - 1, 1) : 50 + 4 * std::sin(j / 30.0);
  }
  const std::vector<double> times[] = {
      {tMax, 30, 61 * 60.0, 7.5, 2 * tMax, 120, 60 * 200.0, 1e-12, 3000.25},  // out of order
      {90, 150, 210, 270, 330},                                               // one more than a block of four
      {30},                                                                   // before the first step
      {1e-12, 5e-12, 1e-11},                                                  // below the table
  };
  for (const auto& t : times) {
    std::vector<double> many(t.size());
    table.ResponsesSteps(steps, t, many);
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(many[i], table.ResponseSteps(steps, t[i])) << "t " << t[i];
  }
  // A series long enough to be shared out over threads.
  std::vector<double> t;
  for (double x = 7.3; x <= 1.5 * tMax; x += 13.7) t.push_back(x);
  std::vector<double> many(t.size());
  table.ResponsesSteps(steps, t, many);
  for (size_t i = 0; i < t.size(); ++i) ASSERT_EQ(many[i], table.ResponseSteps(steps, t[i])) << "t " << t[i];
}

// ---- Special functions ----

TEST(SpecialFunctions, ScaledBesselWithinFourUlp) {
  double worst = 0;
  for (const TRefLine& ref : ReferenceLines("i0")) {
    const double e = UlpError(ScaledBesselI0(ref.Args[0]), ref.Value);
    worst = std::max(worst, e);
    EXPECT_LE(e, 4.0) << "z " << ref.Args[0];
  }
  RecordProperty("worst_ulp", QString::number(worst).toStdString());
  EXPECT_EQ(ScaledBesselI0(INFINITY), 0.0);
  EXPECT_TRUE(std::isnan(ScaledBesselI0(NaN)));
  // I0 is even.
  EXPECT_LT(RelError(ScaledBesselI0(-3.0), std::exp(6.0) * ScaledBesselI0(3.0)), 1e-15);
}

TEST(SpecialFunctions, FastErfWithinFourUlp) {
  for (const TRefLine& ref : ReferenceLines("erf"))
    EXPECT_LE(UlpError(FastErf(ref.Args[0]), ref.Value), 4.0) << "x " << ref.Args[0];
}

TEST(SpecialFunctions, ErfThroughTheIncompleteGammaFunction) {
  for (const TRefLine& ref : ReferenceLines("erf")) {
    const double x = ref.Args[0];
    // The prefactor exp(a·ln x² - x² - lnΓ(½)) costs some digits for small x.
    EXPECT_LT(RelError(Erf(x), static_cast<double>(ref.Value)), 1e-14) << "x " << x;
    EXPECT_EQ(Erf(-x), -Erf(x));
  }
  EXPECT_EQ(Erf(0.0), 0.0);
  EXPECT_EQ(Erf(6.0), 1.0);
  EXPECT_EQ(Erf(INFINITY), 1.0);
  EXPECT_EQ(Erf(-INFINITY), -1.0);
  EXPECT_TRUE(std::isnan(Erf(NaN)));
}

TEST(SpecialFunctions, GammaP) {
  for (const TRefLine& ref : ReferenceLines("gammap")) {
    const double a = ref.Args[0], x = ref.Args[1];
    // The prefactor's exponent a·ln x - x - lnΓ(a) carries the rounding of its
    // large terms.
    const double tol = 1e-15 * (10 + a * std::fabs(std::log(x)) + x);
    EXPECT_LT(RelError(GammaP(a, x), static_cast<double>(ref.Value)), tol) << "a " << a << " x " << x;
  }
  // Limits return at once instead of looping (the continued fraction turned
  // into NaN at x = +inf and never settled).
  EXPECT_EQ(GammaP(0.5, INFINITY), 1.0);
  EXPECT_EQ(GammaP(INFINITY, 3.0), 0.0);
  EXPECT_TRUE(std::isnan(GammaP(INFINITY, INFINITY)));
  EXPECT_TRUE(std::isnan(GammaP(NaN, 1.0)));
  EXPECT_TRUE(std::isnan(GammaP(0.5, NaN)));
  EXPECT_EQ(GammaP(0.0, 1.0), 0.0);
  EXPECT_EQ(GammaP(-1.0, 1.0), 0.0);
  EXPECT_EQ(GammaP(0.5, 0.0), 0.0);
  EXPECT_EQ(GammaP(0.5, -INFINITY), 0.0);
}

TEST(SpecialFunctions, BesselI) {
  // Order 0 against the scaled reference while the unscaled value is finite.
  for (const TRefLine& ref : ReferenceLines("i0")) {
    const double z = ref.Args[0];
    if (z > 700) continue;
    const std::complex<double> v = BesselI(0, z);
    EXPECT_EQ(v.imag(), 0.0);
    EXPECT_LT(RelError(std::exp(-z) * v.real(), static_cast<double>(ref.Value)), 1e-14) << z;
  }
  // Half orders in closed form; negative orders by the reflection with K.
  for (double z : {0.3, 2.0, 17.5}) {
    const double f = std::sqrt(2 / (Pi * z));
    EXPECT_LT(RelError(BesselI(0.5, z).real(), f * std::sinh(z)), 1e-14);
    EXPECT_LT(RelError(BesselI(-0.5, z).real(), f * std::cosh(z)), 1e-14);
    EXPECT_EQ(BesselI(-1, z), BesselI(1, z));
    // Negative argument: e^(i·nu·π)·I_nu(|z|).
    EXPECT_LT(std::abs(BesselI(0.5, -z) - std::complex<double>(0, f * std::sinh(z))), 1e-14 * f * std::sinh(z));
    EXPECT_EQ(BesselI(1, -z), -BesselI(1, z));
    EXPECT_EQ(BesselI(0, -z), BesselI(0, z));
  }
  EXPECT_EQ(BesselI(0, 0), std::complex<double>(1, 0));
  EXPECT_EQ(BesselI(-2, 0), std::complex<double>(0, 0));
  // Overflow gives infinity, never an exception.
  EXPECT_EQ(BesselI(0, 800).real(), INFINITY);
}

TEST(SpecialFunctions, GaussLegendreRules) {
  for (int n = 2; n <= 512; n *= 2) {
    const TGaussLegendreHalf g = GaussLegendreRule(n);
    ASSERT_EQ(g.X.size(), size_t(n / 2));
    double sumW = 0;
    double even = 0;  // ∫ x^(2n-2) over [-1, 1] = 2/(2n-1), exact for this rule
    double expo = 0;
    for (size_t i = 0; i < g.X.size(); ++i) {
      EXPECT_GT(g.X[i], i ? g.X[i - 1] : 0.0);
      EXPECT_LT(g.X[i], 1.0);
      sumW += 2 * g.W[i];
      even += 2 * g.W[i] * std::pow(g.X[i], 2 * n - 2);
      expo += g.W[i] * (std::exp(g.X[i]) + std::exp(-g.X[i]));
    }
    EXPECT_NEAR(sumW, 2.0, 1e-14) << n;
    EXPECT_LT(RelError(even, 2.0 / (2 * n - 1)), 1e-12) << n;
    if (n >= 8) {
      EXPECT_LT(RelError(expo, std::exp(1.0) - std::exp(-1.0)), 1e-14) << n;
    }
  }
  EXPECT_TRUE(GaussLegendreRule(3).X.empty());
  EXPECT_TRUE(GaussLegendreRule(1024).X.empty());
}
