// PortableMath: the simulation's sine, cosine and power, the same to the
// last bit in every build.
//
// The C libraries of Linux, Windows and the browser round sin, cos and pow
// differently in the last bit, so a round replayed from the same script
// drifts apart between platforms. These use only +, -, *, / and conversions,
// which IEEE 754 rounds exactly everywhere (the build keeps contraction into
// fused multiply-adds off): each works in double and rounds once to float,
// which gives the float nearest the true value except within about 2^-50 of
// a halfway point.
#pragma once

namespace sim {

// sin(x), cos(x) for a float angle in radians. Near the origin (|x| below a
// few thousand) the result is the nearest float to the true value but for
// rare halfway cases; further out the argument reduction loses accuracy,
// but stays deterministic.
float portableSin(float x);
float portableCos(float x);

// base to the power n (n >= 0), by squaring in double.
float portablePow(float base, int n);

} // namespace sim
