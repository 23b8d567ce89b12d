// Measurements on rendered audio for the sound-content tests: levels, the step
// across a loop seam against the steps inside the loop, spectral centroid and
// a few envelope features.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <cstddef>
#include <vector>

namespace measure {

constexpr double kRate = 48000.0;

inline double peak(const std::vector<float>& x) {
    double p = 0;
    for (float v : x) p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

inline double rms(const std::vector<float>& x, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1)) {
    to = std::min(to, x.size());
    if (to <= from) return 0;
    double s = 0;
    for (std::size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

inline double db(double g) { return g > 0 ? 20.0 * std::log10(g) : -300.0; }

inline double mean(const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += v;
    return x.empty() ? 0 : s / static_cast<double>(x.size());
}

inline bool allFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

// One channel of a loop: how far the signal jumps from its last sample to its
// first, and the 99.9th percentile of the jumps between neighbours inside it.
struct Seam {
    double step;
    double bodyP999;
    double bodyMax;
};

inline Seam seam(const std::vector<float>& loop) {
    std::vector<double> d;
    d.reserve(loop.size());
    for (std::size_t i = 1; i < loop.size(); ++i) d.push_back(std::fabs(static_cast<double>(loop[i]) - loop[i - 1]));
    Seam s{std::fabs(static_cast<double>(loop.front()) - loop.back()), 0, 0};
    if (d.empty()) return s;
    s.bodyMax = *std::max_element(d.begin(), d.end());
    auto k = d.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(d.size() - 1) * 0.999);
    std::nth_element(d.begin(), k, d.end());
    s.bodyP999 = *k;
    return s;
}

// Power spectrum of one frame of 2^k samples (Hann window), by a plain radix-2 FFT.
inline std::vector<double> powerSpectrum(const std::vector<float>& x, std::size_t at, std::size_t n) {
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        a[i] = at + i < x.size() ? x[at + i] * w : 0.0;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t j = 0; j < len / 2; ++j) {
                const auto u = a[i + j], v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    std::vector<double> p(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) p[i] = std::norm(a[i]);
    return p;
}

// Power-weighted mean frequency over [from, to), frames of 4096 samples.
inline double centroidHz(const std::vector<float>& x, std::size_t from = 0,
                         std::size_t to = static_cast<std::size_t>(-1)) {
    to = std::min(to, x.size());
    constexpr std::size_t n = 4096;
    double num = 0, den = 0;
    for (std::size_t at = from; at < to; at += n) {
        const auto p = powerSpectrum(x, at, n);
        for (std::size_t k = 1; k < p.size(); ++k) {
            num += p[k] * static_cast<double>(k) * kRate / static_cast<double>(n);
            den += p[k];
        }
    }
    return den > 0 ? num / den : 0;
}

// Power per pitch class (0 = C) between 100 Hz and 2 kHz over [from, to).
inline std::vector<double> chroma(const std::vector<float>& x, std::size_t from, std::size_t to) {
    constexpr std::size_t n = 8192;
    std::vector<double> c(12, 0.0);
    for (std::size_t at = from; at + n <= to; at += n) {
        const auto p = powerSpectrum(x, at, n);
        for (std::size_t k = 1; k < p.size(); ++k) {
            const double hz = static_cast<double>(k) * kRate / static_cast<double>(n);
            if (hz < 100.0 || hz > 2000.0) continue;
            const long note = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
            c[static_cast<std::size_t>(((note % 12) + 12) % 12)] += p[k];
        }
    }
    return c;
}

// Average power spectrum over [from, to) in frames of 4096 samples.
inline std::vector<double> meanSpectrum(const std::vector<float>& x, std::size_t from = 0,
                                        std::size_t to = static_cast<std::size_t>(-1)) {
    to = std::min(to, x.size());
    constexpr std::size_t n = 4096;
    std::vector<double> sum(n / 2, 0.0);
    std::size_t count = 0;
    for (std::size_t at = from; at < to; at += n, ++count) {
        const auto p = powerSpectrum(x, at, n);
        for (std::size_t k = 0; k < p.size(); ++k) sum[k] += p[k];
    }
    for (double& v : sum) v /= static_cast<double>(std::max<std::size_t>(count, 1));
    return sum;
}

// The share of a spectrum's power between two frequencies.
inline double bandShare(const std::vector<double>& spectrum, double loHz, double hiHz) {
    double in = 0, all = 0;
    for (std::size_t k = 1; k < spectrum.size(); ++k) {
        const double hz = static_cast<double>(k) * kRate / (2.0 * static_cast<double>(spectrum.size()));
        all += spectrum[k];
        if (hz >= loHz && hz < hiHz) in += spectrum[k];
    }
    return all > 0 ? in / all : 0;
}

// Power in third-octave bands from 50 Hz to 16 kHz, in dB (same scale for
// any two spectra of the same frame length).
inline std::vector<double> thirdOctaves(const std::vector<double>& spectrum) {
    std::vector<double> bands;
    for (double centre = 50.0; centre < 17000.0; centre *= std::pow(2.0, 1.0 / 3.0)) {
        const double lo = centre * std::pow(2.0, -1.0 / 6.0), hi = centre * std::pow(2.0, 1.0 / 6.0);
        double p = 0;
        for (std::size_t k = 1; k < spectrum.size(); ++k) {
            const double hz = static_cast<double>(k) * kRate / (2.0 * static_cast<double>(spectrum.size()));
            if (hz >= lo && hz < hi) p += spectrum[k];
        }
        bands.push_back(p > 0 ? 10.0 * std::log10(p) : -300.0);
    }
    return bands;
}

// The octave bands from 63 Hz to 16 kHz: their centres, each band an octave
// wide around its centre.
inline constexpr double kOctaveCentres[] = {63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0};

// Power in each octave band of kOctaveCentres (same scale for any two
// spectra of the same frame length).
inline std::vector<double> octaves(const std::vector<double>& spectrum) {
    std::vector<double> bands;
    for (double centre : kOctaveCentres) {
        const double lo = centre / std::sqrt(2.0), hi = centre * std::sqrt(2.0);
        double p = 0;
        for (std::size_t k = 1; k < spectrum.size(); ++k) {
            const double hz = static_cast<double>(k) * kRate / (2.0 * static_cast<double>(spectrum.size()));
            if (hz >= lo && hz < hi) p += spectrum[k];
        }
        bands.push_back(p);
    }
    return bands;
}

// Correlation of two channels: 1 the same, 0 unrelated, -1 opposed.
inline double correlation(const std::vector<float>& a, const std::vector<float>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Envelope features of a one-shot.
struct Shape {
    double seconds;     // until the last sample within 40 dB of the peak
    double peakAt;      // seconds to the peak sample
    double centroid;    // Hz
    double firstVsLast; // dB: RMS of the first half of `seconds` over the second half
};

inline Shape shape(const std::vector<float>& x) {
    Shape s{};
    const double p = peak(x);
    if (p <= 0) return s;
    std::size_t last = 0, at = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double a = std::fabs(x[i]);
        if (a >= p * 0.01) last = i;
        if (a == p && at == 0) at = i;
    }
    s.seconds = static_cast<double>(last + 1) / kRate;
    s.peakAt = static_cast<double>(at) / kRate;
    s.centroid = centroidHz(x, 0, last + 1);
    s.firstVsLast = db(rms(x, 0, last / 2) / std::max(1e-12, rms(x, last / 2, last + 1)));
    return s;
}

} // namespace measure
