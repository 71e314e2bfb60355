#include "model/HeatFunc.h"

#include "platform/core/NumUtils.h"
#include "platform/core/Parallel.h"
#include "platform/core/TestSeam.h"

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/sin_pi.hpp>
#include <boost/math/special_functions/cos_pi.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
#include <numbers>
#include <utility>

namespace {

using namespace boost::math::policies;
// Boost reports overflow, poles and domain errors by exceptions by default; the
// response functions must never throw, so every error returns its natural value
// (infinity or NaN) instead.
using TQuietPolicy = policy<domain_error<ignore_error>, pole_error<ignore_error>, overflow_error<ignore_error>,
                            underflow_error<ignore_error>, denorm_error<ignore_error>,
                            evaluation_error<ignore_error>, rounding_error<ignore_error>,
                            indeterminate_result_error<ignore_error>>;

constexpr double Pi = std::numbers::pi;

// ---- e^(-z)·I0(z) ----
// Polynomial tables made by scripts/gen_scaled_bessel_i0.py (Chebyshev
// interpolation in 50-digit arithmetic). NearCoeffs[k]: e^(-z)·I0(z) on
// [k, k+1) in s = z - (k + 0.5). FarCoeffs[k]: sqrt(z)·e^(-z)·I0(z) as a
// polynomial in s = w·2^(k+5) - 1.5 with w = 1/z for z in [2^(k+4), 2^(k+5)),
// and FarCoeffs[7] in s = w·2048 - 0.5 for z >= 2048 (w = 0 at infinity).
static constexpr double NearCoeffs[16][16] = {
    {6.4503527044915006803e-1, -4.8861446726427837096e-1, 3.3219366407940671394e-1, -1.7577286089453498125e-1,
     7.4717668389561022365e-2, -2.6394334152953916393e-2, 7.9580672722777625674e-3, -2.0905309404237599518e-3,
     4.8624493133648556973e-4, -1.0143530736197304343e-4, 1.9178099293759814290e-5, -3.3148832874953486467e-6,
     5.2757719608854660564e-7, -7.7817892712577364939e-8, 1.0861225931766676329e-8, -1.3943452816216092373e-9},
    {3.6743360905415833923e-1, -1.4839422163323266712e-1, 7.5381092492924115550e-2, -3.4292028892171455785e-2,
     1.3352836533025382044e-2, -4.4611740226507497230e-3, 1.2949207135444566646e-3, -3.3099689335732874025e-4,
     7.5426348076836922810e-5, -1.5486715268234405890e-5, 2.8912415724220915758e-6, -4.9462776670825169129e-7,
     7.8053833429968716727e-8, -1.1430637891995704051e-8, 1.5854221515027134140e-9, -2.0246911658317310071e-10},
    {2.7004644161220273956e-1, -6.3461792080936185345e-2, 2.2144862174682875348e-2, -7.9761796135167792287e-3,
     2.6901333283662065407e-3, -8.2023085053136274969e-4, 2.2400456761923250112e-4, -5.4873924827630780299e-5,
     1.2123930724875655508e-5, -2.4321106997957825607e-6, 4.4595197435339759845e-7, -7.5209660263751511781e-8,
     1.1731620772846191556e-8, -1.7016901501831738765e-9, 2.3409396114531429187e-10, -2.9694032867209219562e-11},
    {2.2280243801077916331e-1, -3.5402461407729175945e-2, 8.6310361787220350171e-3, -2.3405365235147190725e-3,
     6.4430749551978470458e-4, -1.7093963054668388689e-4, 4.2453432125315381912e-5, -9.7349099982344119518e-6,
     2.0516661284048434949e-6, -3.9752494412041021282e-7, 7.1000894917671099432e-8, -1.1732915573242617359e-8,
     1.8008670064371346657e-9, -2.5783162852039852654e-10, 3.5081404640091345156e-11, -4.4105564524153223372e-12},
    {1.9419827762838228494e-1, -2.3239455330890171211e-2, 4.2440306311688252589e-3, -8.7593732937198672996e-4,
     1.9099242039902428668e-4, -4.2222717279393572718e-5, 9.1604327849858505513e-6, -1.9047040241901619098e-6,
     3.7397311232652815170e-7, -6.8795626519398743595e-8, 1.1820620504161773213e-8, -1.8965658280169850880e-9,
     2.8449934804352061700e-10, -3.9997647880094733164e-11, 5.3611383587502004568e-12, -6.6601156610953130676e-13},
    {1.7448325638192987447e-1, -1.6782247365173361721e-2, 2.4457920000136787463e-3, -4.0132878499501703566e-4,
     7.0103772268519788432e-5, -1.2699316737691631611e-5, 2.3334023551509732130e-6, -4.2560413900522458656e-7,
     7.5623022275311046862e-8, -1.2905649782257278240e-8, 2.0958102790195009698e-9, -3.2216969571458722475e-10,
     4.6762455516676208116e-11, -6.4072419531972474409e-12, 8.4106116251270359834e-13, -1.0278774930794477142e-13},
    {1.5980484901763224634e-1, -1.2866203293867954690e-2, 1.5632305458860861021e-3, -2.1277708961483894821e-4,
     3.0732661180536360295e-5, -4.6183179459430912931e-6, 7.1310084364247692443e-7, -1.1169230318596287078e-7,
     1.7490690856805487434e-8, -2.6988280306589268604e-9, 4.0517316038966172519e-10, -5.8618279653309188425e-11,
     8.1188140641270031647e-12, -1.0725515973403391117e-12, 1.3672680156046794424e-13, -1.6334218463427165206e-14},
    {1.4831583007739550284e-1, -1.0274618528841300349e-2, 1.0718710922710201829e-3, -1.2488359001535078154e-4,
     1.5381759994153786103e-5, -1.9655241963215508881e-6, 2.5829590971028519435e-7, -3.4681010996638459361e-8,
     4.7214972999591050380e-9, -6.4544507152756306421e-10, 8.7630664754231981939e-11, -1.1689946242057063023e-11,
     1.5181417364307813024e-12, -1.9062689550116739338e-13, 2.3328262444828782082e-14, -2.7002045615545546697e-15},
    {1.3900184305484759682e-1, -8.4524879602517417238e-3, 7.7311413115786789488e-4, -7.8840649083210879094e-5,
     8.4791008745422859638e-6, -9.4329370517103490808e-7, 1.0764862626643725667e-7, -1.2547001870822661589e-8,
     1.4883701104894851466e-9, -1.7887090540035259901e-10, 2.1638566402133792764e-11, -2.6137593308912351107e-12,
     3.1248218809538980629e-13, -3.6675460836062707658e-14, 4.2464854533735251646e-15, -4.7066928225202953864e-16},
    {1.3125126081426788873e-1, -7.1130131593861022484e-3, 5.7942117755021874916e-4, -5.2572806648261065254e-5,
     5.0236785178433029864e-6, -4.9562514265134963753e-7, 5.0041791079206564551e-8, -5.1488523626954963224e-9,
     5.3862377055028592820e-10, -5.7178288028990557008e-11, 6.1430703440744128029e-12, -6.6517012767340299041e-13,
     7.2166736335256486328e-14, -7.7921280431202704867e-15, 8.4030800939693429029e-16, -8.7951601987538984032e-17},
    {1.2466966945908616503e-1, -6.0940045778177931812e-3, 4.4754434537644214073e-4, -3.6587716727983475076e-5,
     3.1475704566079325200e-6, -2.7925251697575680586e-7, 2.5316486023420128310e-8, -2.3344513584140654394e-9,
     2.1843222437836295649e-10, -2.0713631854972806677e-11, 1.9887120915748145920e-12, -1.9302312844809610926e-13,
     1.8889044549844187697e-14, -1.8563484686393134305e-15, 1.8397553678211277568e-16, -1.7932236880490188103e-17},
    {1.1898951300942260844e-1, -5.2973478812468476852e-3, 3.5421026697833634790e-4, -2.6354633408351802022e-5,
     2.0623918185489769364e-6, -1.6632992410794302441e-7, 1.3694675386003800409e-8, -1.1454334409467029905e-9,
     9.7065594065849591849e-11, -8.3221808149360996092e-12, 7.2142319596665034985e-13, -6.3200167908599842198e-14,
     5.5907458033755331823e-15, -4.9863309179990254433e-16, 4.5079008590239866578e-17, -4.0487766779499547144e-18},
    {1.1402192946228890093e-1, -4.6604984716380103888e-3, 2.8604123201197476731e-4, -1.9529748183101416912e-5,
     1.4019512488043012252e-6, -1.0367243031835609562e-7, 7.8221421560392628750e-9, -5.9908896670738692768e-10,
     4.6440115019071275861e-11, -3.6376176273166947279e-12, 2.8767026380970928549e-13, -2.2959895055752976528e-14,
     1.8490826587846237979e-15, -1.5021784774616767037e-16, 1.2383454425162642249e-17, -1.0200902882977393362e-18},
    {1.0962924801942035718e-1, -4.1418727286626703981e-3, 2.3493290307905236914e-4, -1.4820866575271928593e-5,
     9.8279923690871436790e-7, -6.7114960554729931526e-8, 4.6745692755021367680e-9, -3.3033536234107878810e-10,
     2.3611660919951065946e-11, -1.7039450848922533935e-12, 1.2401643962308445846e-13, -9.0984010553200317084e-15,
     6.7271079007864515174e-16, -5.0127323868859112385e-17, 3.7859172835945273826e-18, -2.8638134840809323468e-19},
    {1.0570840737779499433e-1, -3.7128479903120703280e-3, 1.9575973557127984515e-4, -1.1477696948082062245e-5,
     7.0724269631884338957e-7, -4.4869507853492730064e-8, 2.9026024556877594129e-9, -1.9044651774385677889e-10,
     1.2633855354014778167e-11, -8.4571208682422096256e-13, 5.7055933621114135670e-14, -3.8766672814389295519e-15,
     2.6517980407894899257e-16, -1.8260812562508925114e-17, 1.2722162131024253791e-18, -8.8807524469537603625e-20},
    {1.0218050652329209572e-1, -3.3531408102883276668e-3, 1.6516127115917385867e-4, -9.0453921036612007702e-6,
     5.2055719772888809259e-7, -3.0839557923922347021e-8, 1.8625927887011402461e-9, -1.1407137008987264549e-10,
     7.0613804041177053305e-12, -4.4093202037755123264e-13, 2.7736244230017096696e-14, -1.7561007020062300543e-15,
     1.1185521332774508046e-16, -7.1659464236612562362e-18, 4.6369012207289539437e-19, -3.0054704445152011580e-20},
};
static constexpr double FarCoeffs[8][11] = {
    {4.0134471636928346323e-1, 1.6472229353237218050e-3, 3.2093324983486573890e-5, 1.2277106368596646871e-6,
     7.3665705105320349004e-8, 6.2891554250828424242e-9, 7.2754249453292214511e-10, 1.1156175696761482500e-10,
     2.2859163609956374291e-11, 6.9338589636976743791e-12, 2.3881060222400641634e-12},
    {4.0012685565500375457e-1, 8.0051971578503492775e-4, 7.3890131952060668665e-6, 1.2961919362603747758e-7,
     3.4340612764121563631e-9, 1.2376245229257446895e-10, 5.7191777521654516322e-12, 3.2637889954380558588e-13,
     2.2420155026899021925e-14, 1.8335332036691331165e-15, 1.7405808228540562749e-16},
    {3.9953056856315545243e-1, 3.9482466072010427825e-4, 1.7771158661153977394e-6, 1.4996032404758783837e-8,
     1.8836476685277935249e-10, 3.1692331115666597153e-12, 6.7249934710612185118e-14, 1.7312707356890151683e-15,
     5.2631485399424428290e-17, 1.8546578273491658936e-18, 7.4455779870556452942e-20},
    {3.9923544342769835210e-1, 1.9609198989012296786e-4, 4.3599936622280340606e-7, 1.8060270148421665756e-9,
     1.1063944604002816728e-11, 9.0183915313196300026e-14, 9.2076032868374557444e-16, 1.1324613506928334105e-17,
     1.6328066404016637238e-19, 2.7057238034091083341e-21, 5.0719963165795882355e-23},
    {3.9908861892648607585e-1, 9.7720509991173247137e-5, 1.0799319252585875262e-7, 2.2166685248994611175e-10,
     6.7083500995208906455e-13, 2.6928285381481061957e-15, 1.3496643368179482358e-17, 8.1228479830501432346e-20,
     5.7123090774674056815e-22, 4.6007468305432832501e-24, 4.1783503250756010426e-26},
    {3.9901538919685940808e-1, 4.8779446568702489544e-5, 2.6874173719799733115e-8, 2.7458672704338431989e-11,
     4.1303099624314934202e-14, 8.2282495000717348827e-17, 2.0435985058366717567e-19, 6.0853267051042090793e-22,
     2.1140886354265191332e-24, 8.3980893005960402227e-27, 3.7560773509489528578e-29},
    {3.9897881971708452012e-1, 2.4369590787531940580e-5, 6.7031326895034542165e-9, 3.4169030658655851910e-12,
     2.5622659759693989825e-15, 2.5428129485153070182e-18, 3.1437196223744604994e-21, 4.6563774630765110422e-24,
     8.0403917648692703940e-27, 1.5863237544234242848e-29, 3.5211015448103104148e-32},
    {3.9895445682601533434e-1, 2.4356194762625762600e-5, 6.6928973285206420271e-9, 3.4066793673793245782e-12,
     2.5495989046087828850e-15, 2.5240479664357735554e-18, 3.1113487859496666212e-21, 4.5926212065355785025e-24,
     7.8991934366278857809e-27, 1.5515853064327784778e-29, 3.4270905734077709789e-32},
};

constexpr double FarScale[8] = {32, 64, 128, 256, 512, 1024, 2048, 2048};
constexpr double FarShift[8] = {1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 0.5};

template <size_t N, size_t... I>
inline double HornerImpl(const double (&c)[N], double s, std::index_sequence<I...>) {
  double p = c[N - 1];
  ((p = p * s + c[N - 2 - I]), ...);
  return p;
}

// Polynomial with the coefficients in ascending powers, unrolled.
template <size_t N>
inline double Horner(const double (&c)[N], double s) {
  return HornerImpl(c, s, std::make_index_sequence<N - 1>{});
}

// e^(-z)·I0(z) for z >= 0, +inf or NaN.
inline double ScaledI0NonNegative(double z) {
  if (z < 16.0) {
    const int k = static_cast<int>(z);
    return Horner(NearCoeffs[k], z - (k + 0.5));
  }
  // z >= 16: the binade of z picks the piece; the last piece reaches infinity.
  const int binade = static_cast<int>((std::bit_cast<uint64_t>(z) >> 52) & 0x7ff) - 1023;
  const int k = binade - 4 < 7 ? binade - 4 : 7;
  const double s = (1.0 / z) * FarScale[k] - FarShift[k];
  return Horner(FarCoeffs[k], s) / std::sqrt(z);
}

// ---- Gauss–Legendre rules for 2, 4, ..., 512 nodes ----

constexpr int RuleCount = 9;
constexpr int HalfNodeTotal = 511;  // 1 + 2 + ... + 256

// P_n(x) and its derivative, in extended precision.
void Legendre(int n, long double x, long double& p, long double& dp) {
  long double p0 = 1, p1 = 0;
  for (int j = 0; j < n; ++j) {
    const long double pm = p1;
    p1 = p0;
    p0 = ((2 * j + 1) * x * p1 - j * pm) / (j + 1);
  }
  p = p0;
  dp = n * (x * p0 - p1) / (x * x - 1);
}

struct TGaussTables {
  double X[HalfNodeTotal];
  double W[HalfNodeTotal];
  int Offset[RuleCount + 1];

  TGaussTables() {
    int at = 0;
    for (int r = 0; r < RuleCount; ++r) {
      const int n = 2 << r;
      const int half = n / 2;
      Offset[r] = at;
      // Newton's method on P_n; the positive roots come out in descending order
      // and are stored ascending.
      for (int i = 0; i < half; ++i) {
        long double x = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (n + 0.5L));
        long double p, dp;
        for (int iter = 0; iter < 100; ++iter) {
          Legendre(n, x, p, dp);
          const long double dx = p / dp;
          x -= dx;
          if (std::fabs(dx) <= 1e-19L) break;
        }
        Legendre(n, x, p, dp);
        X[at + half - 1 - i] = static_cast<double>(x);
        W[at + half - 1 - i] = static_cast<double>(2 / ((1 - x * x) * dp * dp));
      }
      at += half;
    }
    Offset[RuleCount] = at;
  }
};

// Built on first use; the initialisation of a function-local static is
// thread-safe.
const TGaussTables& GaussTables() {
  static const TGaussTables tables;
  return tables;
}

// ---- The cylinder-source integrand ----

// erf(x) rounds to exactly 1 from about 5.93 on.
constexpr double ErfOneFrom = 6.0;

inline double ErfInline(double x) { return x >= ErfOneFrom ? 1.0 : std::erf(x); }

template <bool WithErf>
inline double Integrand(double u, double a) {
  const double v = ScaledI0NonNegative(u * u) / u;
  if constexpr (WithErf) {
    return v * ErfInline(a * u);
  } else {
    return v;
  }
}

// One Gauss–Legendre estimate on [c, c + 10] (midpoint m = c + 5).
template <bool WithErf>
double GaussEstimate(const TGaussTables& g, int rule, double m, double a) {
  const double* x = g.X + g.Offset[rule];
  const double* w = g.W + g.Offset[rule];
  const int half = g.Offset[rule + 1] - g.Offset[rule];
  double s = 0;
  for (int i = 0; i < half; ++i) {
    const double d = 5.0 * x[i];
    s += w[i] * (Integrand<WithErf>(m - d, a) + Integrand<WithErf>(m + d, a));
  }
  return 5.0 * s;
}

// The estimate accepted and, in nodes, the rule that gave it.
template <bool WithErf>
double NodeDoubling(double c, double a, int& nodes) {
  constexpr double Accuracy = 1e-4;
  const TGaussTables& g = GaussTables();
  const double m = c + 5.0;
  double prev = GaussEstimate<WithErf>(g, 0, m, a);
  double next = prev;
  int rule = 1;
  for (; rule < RuleCount; ++rule) {
    next = GaussEstimate<WithErf>(g, rule, m, a);
    const double diff = std::fabs(prev - next);
    if (diff < std::fabs(Accuracy * next) || diff < Accuracy * Accuracy) break;
    prev = next;
  }
  nodes = 2 << std::min(rule, RuleCount - 1);
  return next;
}

// ---- Incomplete gamma function ----

constexpr double GammaEps = std::numeric_limits<double>::epsilon();
constexpr double GammaTiny = std::numeric_limits<double>::min();
// Far more terms than any argument that settles at all needs (the series needs
// about 9·sqrt(a) terms near x = a); the cap only stops endless loops.
constexpr int GammaMaxTerms = 1000000;

double LnGamma(double a) { return boost::math::lgamma(a, TQuietPolicy()); }

}  // namespace

namespace {

// The well function's approximation has two logarithmic pieces below this u
// and an exponential one above it.
constexpr double E1LogPieces = 0.501257;

// The logarithmic pieces for 0 < u <= E1LogPieces, with lnU = ln u. Written
// without a branch so that loops over many u vectorise; the coefficients'
// signs are folded in, which leaves every rounding as it was.
inline double E1LogPiece(double u, double lnU) {
  const bool small = u < 0.063097;
  const double c0 = small ? -0.57683 : -0.563271;
  const double c1 = small ? 0.999945 : 0.996011;
  const double c2 = small ? 0.983655 : 0.947691;
  const double c3 = small ? 0.043556 : -0.165432;
  return c0 - c1 * lnU + c2 * u + c3 * (u * u);
}

// u[i] = r2RhoC / (denominator · t[i]) as Kernel forms it, and whether
// 0 < u[i] <= E1LogPieces for every i (false for a NaN). With SSE2 two at a
// time: a plain loop's comparisons keep it from vectorising.
bool LogPieceArguments(double r2RhoC, double denominator, const double* t, double* u, size_t n) {
  size_t i = 0;
  bool all = true;
#ifdef __SSE2__
  const __m128d a = _mm_set1_pd(r2RhoC), d = _mm_set1_pd(denominator), zero = _mm_setzero_pd(),
                limit = _mm_set1_pd(E1LogPieces);
  __m128d inside = _mm_castsi128_pd(_mm_set1_epi64x(-1));
  for (; i + 2 <= n; i += 2) {
    const __m128d v = _mm_div_pd(a, _mm_mul_pd(d, _mm_loadu_pd(t + i)));
    _mm_storeu_pd(u + i, v);
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpgt_pd(v, zero), _mm_cmple_pd(v, limit)));
  }
  all = _mm_movemask_pd(inside) == 3;
#endif
  for (; i < n; ++i) {
    u[i] = r2RhoC / (denominator * t[i]);
    all = all && u[i] > 0 && u[i] <= E1LogPieces;
  }
  return all;
}

}  // namespace

double ExpIntegral(double u) {
  if (u <= 0) return 1;
  if (u <= E1LogPieces) return E1LogPiece(u, std::log(u));
  return 0.731276 * std::exp(-std::pow(u - 0.404919, 0.820728) / 0.54219);
}

double GammaP(double a, double x) {
  if (a <= 0 || x <= 0) return 0;
  if (std::isnan(a) || std::isnan(x)) return NaN;
  if (std::isinf(x)) return std::isinf(a) ? NaN : 1.0;
  if (std::isinf(a)) return 0;
  const double gln = LnGamma(a);
  if (x < a + 1) {
    // Series.
    double ap = a;
    double del = 1 / a;
    double sum = del;
    for (int n = 0; n < GammaMaxTerms; ++n) {
      ap += 1;
      del *= x / ap;
      sum += del;
      if (std::fabs(del) < std::fabs(sum) * GammaEps) return sum * std::exp(a * std::log(x) - x - gln);
    }
    return NaN;
  }
  // Continued fraction for Q(a, x), modified Lentz.
  double b = x + 1 - a;
  double c = 1 / GammaTiny;
  double d = 1 / b;
  double h = d;
  for (int i = 1; i <= GammaMaxTerms; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::fabs(d) < GammaTiny) d = GammaTiny;
    c = b + an / c;
    if (std::fabs(c) < GammaTiny) c = GammaTiny;
    d = 1 / d;
    const double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < GammaEps) return 1 - std::exp(a * std::log(x) - x - gln) * h;
  }
  return NaN;
}

double Erf(double x) {
  if (x == 0) return 0;
  const double p = GammaP(0.5, x * x);
  return x < 0 ? -p : p;
}

std::complex<double> BesselI(double nu, double z) {
  const double x = std::fabs(z);
  double value;
  if (nu >= 0 || std::isnan(nu)) {
    value = boost::math::cyl_bessel_i(nu, x, TQuietPolicy());
  } else {
    // I_-mu = I_mu + (2/π)·sin(mu·π)·K_mu; for whole orders the second term is
    // exactly 0 (and K_mu(0) would be infinite).
    const double mu = -nu;
    value = boost::math::cyl_bessel_i(mu, x, TQuietPolicy());
    const double s = boost::math::sin_pi(mu, TQuietPolicy());
    if (s != 0) value += 2 / Pi * s * boost::math::cyl_bessel_k(mu, x, TQuietPolicy());
  }
  if (!(z < 0)) return {value, 0.0};
  // I_nu(z·e^(iπ)) = e^(i·nu·π)·I_nu(z).
  return {boost::math::cos_pi(nu, TQuietPolicy()) * value, boost::math::sin_pi(nu, TQuietPolicy()) * value};
}

double ScaledBesselI0(double z) {
  if (z < 0) {
    // I0 is even: e^(-z)·I0(z) = e^(2|z|)·e^(-|z|)·I0(|z|).
    return std::exp(-2 * z) * ScaledI0NonNegative(-z);
  }
  return ScaledI0NonNegative(z);
}

double FastErf(double x) { return ErfInline(x); }

double CylinderIntegral(double c, double a) {
  int nodes;
  return CylinderIntegral(c, a, nodes);
}

namespace {
TTestSeam<void()> gIntegralHook;
}  // namespace

void SetCylinderIntegralHook(std::function<void()> AHook) { gIntegralHook.Set(std::move(AHook)); }

double CylinderIntegral(double c, double a, int& Nodes) {
  gIntegralHook();
  Nodes = 0;
  if (std::isnan(c) || std::isnan(a)) return NaN;
  // All nodes lie above c: when a·c reaches the point where erf is 1 the factor
  // drops out.
  if (a * c >= ErfOneFrom) return NodeDoubling<false>(c, a, Nodes);
  return NodeDoubling<true>(c, a, Nodes);
}

TGaussLegendreHalf GaussLegendreRule(int n) {
  const TGaussTables& g = GaussTables();
  for (int r = 0; r < RuleCount; ++r) {
    if ((2 << r) == n) {
      const size_t at = g.Offset[r];
      const size_t len = g.Offset[r + 1] - g.Offset[r];
      return {std::span<const double>(g.X + at, len), std::span<const double>(g.W + at, len)};
    }
  }
  return {};
}

// ---- Responses ----

TResponseModel::TResponseModel(TCalcMethod AMethod, double rhoC, double RB, double lambda, double r, double H)
    : FMethod(AMethod),
      FR2RhoC(r * r * rhoC),
      FDenominator(AMethod == cmZylinder ? 2 * lambda : 4 * lambda),
      FLambda(lambda),
      FRB(AMethod == cmZylinder ? RB : RB / (2 * Pi)),
      FFourPiLambda(4 * Pi * lambda),
      FErfScale(H / (2 * std::numbers::sqrt2 * r)),
      FValidRadius(r > 0) {}

double TResponseModel::RateFactor(double q) const { return FMethod == cmZylinder ? q / (2 * Pi) : q; }

double TResponseModel::IntegralLimit(double t) const {
  // r <= 0 would put the quadrature onto the singularity at u = 0.
  if (!FValidRadius) return NaN;
  return std::sqrt(FR2RhoC / (FDenominator * t));
}

namespace {
TTestSeam<void(size_t)> gKernelHook;
}  // namespace

void TResponseModel::SetKernelHook(std::function<void(size_t ACount)> AHook) { gKernelHook.Set(std::move(AHook)); }

double TResponseModel::Kernel(double t) const {
  gKernelHook(1);
  if (FMethod == cmZylinder) {
    if (!FValidRadius) return NaN;
    return FromIntegral(CylinderIntegral(IntegralLimit(t), FErfScale));
  }
  const double u = FR2RhoC / (FDenominator * t);
  return ExpIntegral(u) / FFourPiLambda + FRB;
}

void TResponseModel::Kernels(std::span<const double> t, std::span<double> out) const {
  const size_t n = std::min(t.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = Kernel(t[i]);
}

void TResponseModel::LineKernels(std::span<const double> t, std::span<const double> logT,
                                 std::span<double> out) const {
  const size_t n = std::min({t.size(), logT.size(), out.size()});
  if (FMethod != cmLineSource) {
    Kernels(t.first(n), out.first(n));
    return;
  }
  gKernelHook(n);
  // ln u = ln(r²ρc/(4λ)) − ln t. u itself is formed as Kernel forms it, so the
  // same piece of the approximation is taken; u outside the logarithmic
  // pieces (early times, ρc or λ not above 0, NaN) goes through Kernel.
  // The division by 4πλ becomes a product with its reciprocal (another
  // rounding of at most half an ulp), which leaves one division per time.
  const double lnA = std::log(FR2RhoC / FDenominator);
  const double perFourPiLambda = 1 / FFourPiLambda;
  constexpr size_t Block = 256;
  alignas(16) double u[Block];
  for (size_t b = 0; b < n; b += Block) {
    const size_t m = std::min(Block, n - b);
    const double* tb = t.data() + b;
    const double* lb = logT.data() + b;
    double* ob = out.data() + b;
    const bool inside = LogPieceArguments(FR2RhoC, FDenominator, tb, u, m);
    for (size_t i = 0; i < m; ++i) ob[i] = E1LogPiece(u[i], lnA - lb[i]) * perFourPiLambda + FRB;
    if (inside) continue;
    for (size_t i = 0; i < m; ++i)
      if (!(u[i] > 0 && u[i] <= E1LogPieces)) ob[i] = ExpIntegral(u[i]) / FFourPiLambda + FRB;
  }
}

void TResponseModel::Responses(double q, std::span<const double> t, std::span<double> out) const {
  const double f = RateFactor(q);
  const size_t n = std::min(t.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = f * Kernel(t[i]);
}

namespace {

// The superposition of steps with a model's response(q, t).
template <class TResponder>
double SumOfSteps(const TResponder& model, const TMtx& ASteps, double t) {
  const int rows = ASteps.Rows();
  if (rows < 1 || ASteps.Cols() < 2) return NaN;
  double dT = model.Response(ASteps(0, 1), t);
  // Each passed step adds the response to its change of rate, started at its
  // time; after the last row its rate holds (no change).
  for (int j = 0; j + 1 < rows && ASteps(j, 0) < t; ++j) {
    const double dq = ASteps(j + 1, 1) - ASteps(j, 1);
    if (dq != 0) dT += model.Response(dq, t - ASteps(j, 0));
  }
  return dT;
}

}  // namespace

double TResponseModel::ResponseSteps(const TMtx& ASteps, double t) const { return SumOfSteps(*this, ASteps, t); }

double TemperatureResponse(TCalcMethod AMethod, double q, double rhoC, double RB, double lambda, double r,
                           double t, double H) {
  return TResponseModel(AMethod, rhoC, RB, lambda, r, H).Response(q, t);
}

double TemperatureResponseSteps(TCalcMethod AMethod, const TMtx& ASteps, double rhoC, double RB, double lambda,
                                double r, double t, double H) {
  return TResponseModel(AMethod, rhoC, RB, lambda, r, H).ResponseSteps(ASteps, t);
}

// ---- Tabulated kernel ----

namespace {
constexpr int OctaveValues = TTabulatedKernel::PointsPerOctave + 3;
constexpr int MantissaBits = 52;
constexpr int CellBits = MantissaBits - std::countr_zero(unsigned(TTabulatedKernel::PointsPerOctave));
static_assert(std::has_single_bit(unsigned(TTabulatedKernel::PointsPerOctave)));

// Binary exponent of a positive normal double.
int Octave(double t) { return static_cast<int>((std::bit_cast<uint64_t>(t) >> MantissaBits) & 0x7ff) - 1023; }
}  // namespace

TTabulatedKernel::TTabulatedKernel(const TResponseModel& Model, double tMin, double tMax) : FModel(Model) {
  if (!(tMin >= std::numeric_limits<double>::min()) || !(tMax > tMin) || !std::isfinite(tMax)) return;
  FTMin = tMin;
  FTMax = tMax;
  FFirstOctave = Octave(tMin);
  FOctaves = Octave(tMax) - FFirstOctave + 1;
  FValues.resize(static_cast<size_t>(FOctaves) * OctaveValues);
  ParallelFor(static_cast<int>(FValues.size()), 32, [&](int b, int e) {
    for (int n = b; n < e; ++n) {
      const int octave = n / OctaveValues, i = n % OctaveValues;
      const double t = std::ldexp(1 + (i - 1.0) / PointsPerOctave, FFirstOctave + octave);
      FValues[n] = FModel.Kernel(t);
    }
  });
}

namespace {
// The interpolated kernel at a time inside the table's range: the octave and,
// from the leading bits of the mantissa, the cell within it, then the Lagrange
// polynomial through the values cell ... cell + 3 (at x = 0 ... 3). Inline, so
// that a sum over thousands of steps does not call out for each of them.
inline double Interpolate(const double* values, int firstOctave, double t) {
  const uint64_t bits = std::bit_cast<uint64_t>(t);
  const int octave = Octave(t) - firstOctave;
  const int cell = static_cast<int>((bits >> CellBits) & (TTabulatedKernel::PointsPerOctave - 1));
  const double x = 1 + static_cast<double>(bits & ((uint64_t(1) << CellBits) - 1)) * (1.0 / (uint64_t(1) << CellBits));
  const double a = x - 1, b = x - 2, c = x - 3;
  const double* v = values + static_cast<size_t>(octave) * OctaveValues + cell;
  return (-v[0] * a * b * c + 3 * v[1] * x * b * c - 3 * v[2] * x * a * c + v[3] * x * a * b) / 6;
}
}  // namespace

double TTabulatedKernel::Kernel(double t) const {
  if (!(t >= FTMin && t <= FTMax) || FValues.empty()) return FModel.Kernel(t);
  return Interpolate(FValues.data(), FFirstOctave, t);
}

double TTabulatedKernel::ResponseSteps(const TMtx& ASteps, double t) const { return SumOfSteps(*this, ASteps, t); }

void TTabulatedKernel::ResponsesSteps(const TMtx& ASteps, std::span<const double> t, std::span<double> out) const {
  const int rows = ASteps.Rows();
  const size_t n = std::min(t.size(), out.size());
  if (rows < 1 || ASteps.Cols() < 2) {
    std::fill(out.begin(), out.begin() + n, NaN);
    return;
  }
  // The rate factors of the first rate and of each change, once for all times.
  const double first = FModel.RateFactor(ASteps(0, 1));
  std::vector<double> times(rows), factors(rows, 0.0);
  for (int j = 0; j < rows; ++j) {
    times[j] = ASteps(j, 0);
    if (j + 1 < rows) factors[j] = FModel.RateFactor(ASteps(j + 1, 1) - ASteps(j, 1));
  }
  const bool table = !FValues.empty();
  const double* values = FValues.data();
  auto term = [&](int j, double ti) {
    const double lag = ti - times[j];
    return factors[j] * (table && lag >= FTMin && lag <= FTMax ? Interpolate(values, FFirstOctave, lag)
                                                               : FModel.Kernel(lag));
  };
  // The steps that count for a time: those before it, up to the first that is not.
  auto stepsBefore = [&](double ti) {
    int j = 0;
    while (j + 1 < rows && times[j] < ti) ++j;
    return j;
  };
  // Several times at once, each summed over its steps in order as on its own:
  // the sums are independent, so they run side by side in the processor.
  constexpr int Lanes = 4;
  ParallelFor(static_cast<int>(n), 16, [&](int b, int e) {
    int i = b;
    for (; i + Lanes <= e; i += Lanes) {
      double ti[Lanes], dT[Lanes];
      int end[Lanes];
      for (int k = 0; k < Lanes; ++k) {
        ti[k] = t[i + k];
        dT[k] = first * Kernel(ti[k]);
        end[k] = stepsBefore(ti[k]);
      }
      const int common = *std::min_element(end, end + Lanes);
      for (int j = 0; j < common; ++j) {
        if (factors[j] == 0) continue;
        for (int k = 0; k < Lanes; ++k) dT[k] += term(j, ti[k]);
      }
      for (int k = 0; k < Lanes; ++k) {
        for (int j = common; j < end[k]; ++j)
          if (factors[j] != 0) dT[k] += term(j, ti[k]);
        out[i + k] = dT[k];
      }
    }
    for (; i < e; ++i) {
      const double ti = t[i];
      double dT = first * Kernel(ti);
      for (int j = 0, end = stepsBefore(ti); j < end; ++j)
        if (factors[j] != 0) dT += term(j, ti);
      out[i] = dT;
    }
  });
}
