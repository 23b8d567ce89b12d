// Preview compositing: textures sampled bilinearly (clamped at the edges, as
// the game's textures are), tinted and blended with source alpha over an
// opaque frame, like the game's drawing.
#include "tools/artgen/Preview.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/kiln/core/PortableMath.h"
#include "platform/kiln/png/PngWrite.h"
#include "tools/artgen/Shapes.h"

namespace artgen {
namespace {

struct Texture {
    int w = 0, h = 0;
    std::vector<double> rgba; // straight, 0..1, as the file stores it
    explicit Texture(const Artwork& art) : w(art.canvas.width()), h(art.canvas.height()) {
        const auto q = art.canvas.quantise(art.bits, art.alphaLimit);
        const double maxv = art.bits == 16 ? 65535.0 : 255.0;
        for (auto v : q) rgba.push_back(v / maxv);
    }
    // Bilinear sample at texture pixel coordinates, clamp to edge.
    void sample(double u, double v, double out[4]) const {
        const double x = u - 0.5, y = v - 0.5;
        const double fx = std::floor(x), fy = std::floor(y);
        const double tx = x - fx, ty = y - fy;
        auto at = [&](int xi, int yi, int c) {
            xi = xi < 0 ? 0 : (xi >= w ? w - 1 : xi);
            yi = yi < 0 ? 0 : (yi >= h ? h - 1 : yi);
            return rgba[(std::size_t(yi) * w + xi) * 4 + c];
        };
        for (int c = 0; c < 4; ++c) {
            const int xi = int(fx), yi = int(fy);
            const double top = kiln::portable::mix(at(xi, yi, c), at(xi + 1, yi, c), tx);
            const double bot = kiln::portable::mix(at(xi, yi + 1, c), at(xi + 1, yi + 1, c), tx);
            out[c] = kiln::portable::mix(top, bot, ty);
        }
    }
};

struct Frame {
    int w, h;
    std::vector<double> rgb;
    Frame(int w_, int h_, Rgb bg) : w(w_), h(h_), rgb(std::size_t(w_) * h_ * 3) {
        for (std::size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = bg.r;
            rgb[i + 1] = bg.g;
            rgb[i + 2] = bg.b;
        }
    }
    // Draws the texture through an affine map: a destination point d goes to
    // texture pixel (a*dx + b*dy + c, d*dx + e*dy + f). Only the texture's
    // rectangle is drawn.
    void draw(const Texture& t, const double inv[6], const double tint[4], double bx0, double by0, double bx1,
              double by1) {
        const int x0 = std::max(0, int(std::floor(bx0))), x1 = std::min(w - 1, int(std::ceil(bx1)));
        const int y0 = std::max(0, int(std::floor(by0))), y1 = std::min(h - 1, int(std::ceil(by1)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5, dy = y + 0.5;
                const double u = inv[0] * dx + inv[1] * dy + inv[2], v = inv[3] * dx + inv[4] * dy + inv[5];
                if (u < 0 || v < 0 || u >= t.w || v >= t.h) continue;
                double s[4];
                t.sample(u, v, s);
                const double a = std::min(1.0, s[3] * tint[3]);
                double* p = &rgb[(std::size_t(y) * w + x) * 3];
                for (int c = 0; c < 3; ++c) p[c] = s[c] * tint[c] * a + p[c] * (1.0 - a);
            }
    }
    // The texture at (x, y), scaled by k, turned by deg degrees about its
    // top-left corner (after the translation), like translate/rotate/scale.
    double viewX = 0, viewY = 0, zoom = 1; // a window onto the virtual screen

    void place(const Texture& t, double x, double y, double k, double deg, const double tint[4]) {
        x = (x - viewX) * zoom;
        y = (y - viewY) * zoom;
        k *= zoom;
        const double rad = deg * kiln::portable::kPi / 180.0, c = kiln::portable::cos(rad),
                     s = kiln::portable::sin(rad);
        // forward: d = (x, y) + R * k * p ; inverse: p = R^T (d - (x, y)) / k
        const double inv[6] = {c / k, s / k, -(c * x + s * y) / k, -s / k, c / k, (s * x - c * y) / k};
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (auto [px, py] :
             {std::pair{0.0, 0.0}, {double(t.w), 0.0}, {0.0, double(t.h)}, {double(t.w), double(t.h)}}) {
            const double dx = x + k * (c * px - s * py), dy = y + k * (s * px + c * py);
            minX = std::min(minX, dx);
            maxX = std::max(maxX, dx);
            minY = std::min(minY, dy);
            maxY = std::max(maxY, dy);
        }
        draw(t, inv, tint, minX, minY, maxX, maxY);
    }
    void save(const std::string& path) const {
        std::vector<std::uint16_t> q(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
            for (int c = 0; c < 3; ++c)
                q[i * 4 + c] =
                    std::uint16_t(kiln::portable::roundHalfAway(kiln::portable::clamp01(rgb[i * 3 + c]) * 255));
            q[i * 4 + 3] = 255;
        }
        if (!kiln::writeFile(path, kiln::encodePng(w, h, 8, q))) throw std::runtime_error("cannot write " + path);
    }
};

// The colony's three background layers for a camera height, as the game
// lays them out: tiles from row -3, columns centred, scaled, scrolled.
void background(Frame& f, const Texture& stripes, const Texture& diamonds, double cameraY) {
    struct Layer {
        const Texture* t;
        double tint[4];
        double scroll, scale;
    };
    const Layer layers[] = {{&stripes, {0, 1, 0.498039, 0.5}, 0.2, 8},
                            {&diamonds, {1, 0.835294, 0, 1}, 0.5, 4},
                            {&diamonds, {0, 0.0666667, 1, 1}, 0.6, 4}};
    for (const Layer& L : layers) {
        const double th = L.t->h, tw = L.t->w;
        const double o = std::fmod(cameraY * L.scroll, th);
        int rows = int(std::ceil(720.0 / th)), cols = int(std::ceil(1280.0 / tw));
        if (cols % 2) ++cols;
        for (int r = -3; r < rows; ++r)
            for (int c = -cols / 2; c < cols / 2; ++c)
                f.place(*L.t, 640 + L.scale * (c * tw), 360 + L.scale * (r * th - o), L.scale, 0, L.tint);
    }
}

void spike(Frame& f, const Texture& ball, double x, double y, double angA, double angB, double age) {
    const double faint[4] = {1, 0, 0, 0.5};
    auto centred = [&](double px, double py, double deg, double k, const double tint[4]) {
        const double rad = deg * kiln::portable::kPi / 180.0, c = kiln::portable::cos(rad),
                     s = kiln::portable::sin(rad);
        const double hx = -(ball.w / 2) * k, hy = -(ball.h / 2) * k;
        f.place(ball, px + c * hx - s * hy, py + s * hx + c * hy, k, deg, tint);
    };
    centred(x - 8, y - 8, angA, 1, faint);
    centred(x + 8, y + 8, angB, 1, faint);
    const double p = (kiln::portable::cos(2 * age) + 1) * 0.5;
    const double pulse[4] = {1, 0.5 * p, 0.5 * p, 1};
    centred(x + 8, y + 8, 30, (kiln::portable::cos(4 * age) + 10) * 0.5 / 10, pulse);
}

// The highest opacity of each image, to show it at full strength.
double tintFor(const std::string& name) {
    if (name == "diamonds.png") return 0.10;
    if (name == "stripes.png") return 0.05;
    if (name == "spikeball.png") return 0.30;
    if (name == "arrow.png") return 0.66;
    if (name == "heading-credits.png") return 0.55;
    return 0.50;
}

} // namespace

void writePreviews(const std::vector<Artwork>& all, const std::string& dir) {
    std::map<std::string, Texture> tex;
    for (const auto& a : all) tex.emplace(a.file, Texture(a));
    const double white70[4] = {1, 1, 1, 0.7};

    // Each image on its own, white 70 % over black, twice its size.
    for (const char* name : {"title-vornak.png", "title-quembrite.png", "arrow.png", "heading-score.png",
                             "heading-credits.png", "spikeball.png", "diamonds.png", "stripes.png"}) {
        const Texture& t = tex.at(name);
        Frame f(t.w * 2 + 20, t.h * 2 + 20, {0, 0, 0});
        const double bright[4] = {1, 1, 1, 1};
        const bool bg = std::string(name) == "diamonds.png" || std::string(name) == "stripes.png" ||
                        std::string(name) == "spikeball.png";
        f.place(t, 10, 10, 2, 0, bg ? bright : white70);
        f.save(dir + "/preview-" + std::string(name));
        // The same at full opacity, to judge the shapes.
        Frame g(t.w * 3 + 20, t.h * 3 + 20, {0, 0, 0});
        const double full[4] = {1, 1, 1, 1.0 / std::max(0.05, tintFor(name))};
        g.place(t, 10, 10, 3, 0, full);
        g.save(dir + "/preview-full-" + std::string(name));
    }

    // The title screen over the background, at rest and with the camera up.
    for (double cam : {0.0, -300.0, 1.0}) {
        const bool closeUp = cam == 1.0;
        if (closeUp) cam = 0.0;
        Frame f(closeUp ? 1100 : 1280, closeUp ? 560 : 720, {0, 0, 0});
        if (closeUp) {
            f.viewX = 360;
            f.viewY = 30;
            f.zoom = 2;
        }
        background(f, tex.at("stripes.png"), tex.at("diamonds.png"), cam);
        spike(f, tex.at("spikeball.png"), 640 + 300 - 640, 360 - 150, 20, -35, 0.0);
        spike(f, tex.at("spikeball.png"), 640 - 420, 360 + 180, 70, 10, 1.2);
        const double y0 = -4 * cam;
        f.place(tex.at("title-vornak.png"), 420, 40 + y0, 1, 0, white70);
        f.place(tex.at("title-quembrite.png"), 380, 140 + y0, 1, 0, white70);
        const Texture& arrow = tex.at("arrow.png");
        const double p = 40;
        f.place(arrow, 640 - (arrow.w + p), 360 - arrow.h / 2 + y0, 1, 0, white70);
        f.place(arrow, 640 + arrow.w + p, 360 + arrow.h / 2 + y0, 1, 180, white70);
        const Texture& score = tex.at("heading-score.png");
        const Texture& credits = tex.at("heading-credits.png");
        f.place(score, 10, 720 - credits.h - score.h - 100 + y0, 1, 0, white70);
        f.place(credits, 10, 720 - credits.h - 40 + y0, 1, 0, white70);
        f.save(dir + "/preview-screen" + (closeUp ? "-closeup" : cam == 0 ? "" : "-climb") + ".png");
    }

    // The icons over dark, light and mid-grey desktops, and enlarged.
    {
        const Rgb bgs[] = {{0.08, 0.08, 0.1}, {0.95, 0.95, 0.95}, {0.45, 0.5, 0.55}};
        Frame f(3 * 420, 300, {0, 0, 0});
        const double plain[4] = {1, 1, 1, 1};
        for (int b = 0; b < 3; ++b) {
            for (int y = 0; y < 300; ++y)
                for (int x = b * 420; x < b * 420 + 420; ++x)
                    for (int c = 0; c < 3; ++c)
                        f.rgb[(std::size_t(y) * f.w + x) * 3 + c] = c == 0 ? bgs[b].r : c == 1 ? bgs[b].g : bgs[b].b;
            double x = b * 420 + 10;
            for (int size : {16, 32, 48}) {
                const Texture& t = tex.at("icons/quembrite-" + std::to_string(size) + ".png");
                f.place(t, x, 10, 1, 0, plain);
                f.place(t, x, 70, std::floor(96.0 / size), 0, plain);
                x += 100;
            }
            f.place(tex.at("icons/quembrite-256.png"), b * 420 + 300, 10, 0.45, 0, plain);
        }
        f.save(dir + "/preview-icons.png");
    }
}

} // namespace artgen
