#!/usr/bin/env python3
"""Prints the polynomial tables of the scaled Bessel function e^(-z)*I0(z) used by
src/model/HeatFunc.cpp (needs python3-mpmath).

Below 16 the function itself is approximated on unit intervals [k, k+1) by a
polynomial in s = z - (k + 0.5). From 16 upward g(w) = sqrt(z)*e^(-z)*I0(z), with
w = 1/z, is approximated per binade [2^k, 2^(k+1)) of z by a polynomial in
s = w*2^(k+1) - 1.5, and on [2048, inf) by a polynomial in s = w*2048 - 0.5.
Each polynomial interpolates at Chebyshev points in 50-digit arithmetic; the
coefficients are rounded to double only at the end.
"""
import mpmath as mp

mp.mp.dps = 50
NEAR_DEGREE = 15   # pieces below 16
FAR_DEGREE = 10    # pieces from 16 upward


def scaled_i0(z):
    return mp.exp(-z) * mp.besseli(0, z)


def g_of_w(w):
    if w == 0:
        return 1 / mp.sqrt(2 * mp.pi)
    z = 1 / w
    return mp.sqrt(z) * scaled_i0(z)


def interpolate(f, lo, hi, degree):
    """Monomial coefficients in s of the Chebyshev interpolant of f(s), s in [lo, hi]."""
    n = degree + 1
    nodes = [(lo + hi) / 2 + (hi - lo) / 2 * mp.cos(mp.pi * (k + mp.mpf(1) / 2) / n) for k in range(n)]
    values = [f(s) for s in nodes]
    # Solve the Vandermonde system exactly enough at this precision.
    a = mp.matrix([[s ** j for j in range(n)] for s in nodes])
    coeffs = mp.lu_solve(a, mp.matrix(values))
    return [coeffs[j] for j in range(n)]


def fmt(c):
    return mp.nstr(c, 20, min_fixed=-1, max_fixed=-1, strip_zeros=False) if c != 0 else "0.0"


def emit(name, rows):
    print(f"static constexpr double {name}[{len(rows)}][{len(rows[0])}] = {{")
    for row in rows:
        items = [fmt(c) for c in row]
        lines = [", ".join(items[i:i + 4]) for i in range(0, len(items), 4)]
        print("    {" + (",\n     ".join(lines)) + "},")
    print("};")


near = []
for k in range(16):
    mid = mp.mpf(k) + mp.mpf(1) / 2
    near.append(interpolate(lambda s, mid=mid: scaled_i0(mid + s), mp.mpf(-0.5), mp.mpf(0.5), NEAR_DEGREE))

far = []
for k in range(4, 11):
    scale = mp.mpf(2) ** (k + 1)
    far.append(interpolate(lambda s, scale=scale: g_of_w((s + mp.mpf(1.5)) / scale), mp.mpf(-0.5), mp.mpf(0.5), FAR_DEGREE))
far.append(interpolate(lambda s: g_of_w((s + mp.mpf(0.5)) / 2048), mp.mpf(-0.5), mp.mpf(0.5), FAR_DEGREE))

emit("NearCoeffs", near)
emit("FarCoeffs", far)
