// The art generator's drawing surface: a floating-point RGBA image kept with
// premultiplied colour while it is painted, turned into straight
// (un-premultiplied) 8- or 16-bit samples for the PNG file.
#pragma once
#include <cstdint>
#include <vector>

namespace artgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

class Canvas {
public:
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Paints colour c at opacity a over the pixel (standard "over").
    void over(int x, int y, Rgb c, double a);
    // Multiplies the opacity of every pixel by k, keeping its colour.
    void scaleAlpha(double k);

    double alpha(int x, int y) const { return a_[idx(x, y)]; }
    // Straight colour of a pixel (undefined where alpha is 0).
    Rgb colour(int x, int y) const;

    // Straight RGBA samples at `bits` (8 or 16) per channel. Alpha is capped
    // at `alphaLimit` (in 0..1, after quantisation). Fully transparent pixels
    // take the colour of the nearest drawn pixels, so a filtered texture
    // shows no dark fringe around the artwork.
    std::vector<std::uint16_t> quantise(int bits, double alphaLimit) const;

private:
    std::size_t idx(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }
    int width_, height_;
    std::vector<double> r_, g_, b_, a_; // premultiplied
};

} // namespace artgen
