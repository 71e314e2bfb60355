#!/usr/bin/env python3
"""Writes tests/data/heatfunc_reference.txt: high-precision reference values for
the response-function tests, computed with python3-mpmath at 40 digits.

Lines (blank-separated, '#' starts a comment):
  i0 z value            e^(-z)*I0(z)
  erf x value           erf(x)
  gammap a x value      regularized lower incomplete gamma P(a, x)
  cyl c H r value       integral from c to c+10 of e^(-u^2)*I0(u^2)/u*erf(H*u/(2*sqrt(2)*r)) du
"""
import random
import sys
import mpmath as mp

mp.mp.dps = 40
random.seed(20240611)
out = []


def num(v):
    return mp.nstr(v, 30, min_fixed=-1, max_fixed=-1)


def scaled_i0(z):
    return mp.exp(-z) * mp.besseli(0, z)


# e^(-z)*I0(z): random points over the whole range, and both sides of every
# piece boundary of the approximation.
zs = [random.uniform(0, 16) for _ in range(400)]
zs += [16 * 2 ** random.uniform(0, 12) for _ in range(300)]
zs += [10 ** random.uniform(5, 12) for _ in range(40)]
for k in range(1, 17):
    zs += [k * (1 - 2.0 ** -52), float(k)]
for k in range(4, 13):
    zs += [2.0 ** k * (1 - 2.0 ** -53), 2.0 ** k]
zs += [0.0, 1e-300, 1e-8, 0.5, 700.0, 713.0, 750.0]
for z in zs:
    out.append(f"i0 {float(z)!r} {num(scaled_i0(mp.mpf(float(z))))}")

# erf: the range where it is not yet 1, small arguments, and the edge near 6.
xs = [random.uniform(0, 6) for _ in range(300)] + [10 ** random.uniform(-10, 0) for _ in range(60)]
xs += [5.9, 5.92, 5.93, 5.95, 6.0, 7.5]
for x in xs:
    out.append(f"erf {float(x)!r} {num(mp.erf(mp.mpf(float(x))))}")
for x in [random.uniform(-6, 0) for _ in range(20)]:
    out.append(f"erf {float(x)!r} {num(mp.erf(mp.mpf(float(x))))}")

# P(a, x) on both sides of x = a + 1 (series and continued fraction).
for a, x in [(0.5, 0.01), (0.5, 1.2), (0.5, 1.6), (0.5, 30.0), (2.5, 1.0), (2.5, 3.4), (2.5, 3.6), (2.5, 10.0),
             (10.0, 5.0), (10.0, 15.0), (100.0, 90.0), (100.0, 110.0), (1e4, 1e4 - 50), (1e4, 1e4 + 150)]:
    out.append(f"gammap {a!r} {x!r} {num(mp.gammainc(mp.mpf(a), 0, mp.mpf(x), regularized=True))}")


# The cylinder-source integral, integrated adaptively (tanh-sinh) on a split
# interval; independent of the Gauss-Legendre rule.
def cyl(c, H, r):
    c = mp.mpf(c)
    a = mp.mpf(H) / (2 * mp.sqrt(2) * mp.mpf(r))

    def f(u):
        return scaled_i0(u * u) / u * mp.erf(a * u)

    pts = [c]
    for p in [2 * c, 5 * c, 0.1, 0.3, 1, 2, 4, 8, 16, 32, 64]:
        if pts[-1] < p < c + 10:
            pts.append(mp.mpf(p))
    pts.append(c + 10)
    return mp.quad(f, pts)


for H in [1.0, 100.0]:
    for c in [1e-3, 3e-3, 0.01, 0.03, 0.0833, 0.1, 0.3, 1.0, 2.0, 5.48, 10.0, 16.8, 30.0, 100.0]:
        out.append(f"cyl {c!r} {H!r} 0.06 {num(cyl(c, H, 0.06))}")

sys.stdout.write("# High-precision reference values, made by scripts/gen_heatfunc_reference.py with\n"
                 "# python3-mpmath (40 digits). Generated data of this project; same licence as the code.\n")
sys.stdout.write("\n".join(out) + "\n")
