// The committed images and icons: size, depth, opacity, and the shapes and
// colours the game relies on when it tints, tiles and places them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/tools/artgen/ArtImage.h"

using arttest::Image;

namespace {

// Reads the committed PNGs from the resource folder and checks their headers and pixel values
// directly, so a badly exported picture fails here and not on screen. Two tables drive the
// parameterised suites: kArt holds the size, depth and opacity of the images and icons, and
// kLetters holds the colour rules of the lettered words. The other tests name their own files and
// measure shapes with seam, blobs and small local lambdas. The tests share nothing but constant
// tables and stateless helpers, so their order does not matter. Pixel loops come after an
// assertion on the decoded width, which stops a test before it indexes an image that failed to
// load.
const std::string kResources = QB_RESOURCES_DIR;

struct ArtCase {
    // Path relative to kResources; it also becomes the test's name through fileName.
    const char* file;
    int width, height, bits;
    // A fraction of full scale, not a raw value. It also sets the scale for what counts as drawn
    // and for how strong the artwork must be, so changing it moves three checks.
    double alphaLimit; // highest opacity allowed
    double minDrawn;   // least share of pixels drawn
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case;
// without it the parameter would be shown as raw bytes.
void PrintTo(const ArtCase& c, std::ostream* os) { *os << c.file; }

// Order matters: GameImage takes the first eight rows, up to kArt + 8. A new game image has to go
// before the icons and that bound has to grow with it; appended at the end, it would miss the
// clear-edge check.
const ArtCase kArt[] = {
    {"diamonds.png", 256, 256, 16, 0.10, 0.10},        {"spikeball.png", 256, 256, 16, 0.30, 0.15},
    {"stripes.png", 256, 256, 16, 0.05, 0.15},         {"title-vornak.png", 392, 147, 16, 0.50, 0.10},
    {"title-quembrite.png", 498, 148, 16, 0.50, 0.10}, {"arrow.png", 191, 68, 16, 0.66, 0.30},
    {"heading-score.png", 214, 72, 8, 0.50, 0.10},     {"heading-credits.png", 168, 41, 8, 0.55, 0.15},
    {"icons/quembrite-16.png", 16, 16, 8, 1.0, 0.25},  {"icons/quembrite-32.png", 32, 32, 8, 1.0, 0.25},
    {"icons/quembrite-48.png", 48, 48, 8, 1.0, 0.25},  {"icons/quembrite-256.png", 256, 256, 8, 1.0, 0.25},
};

// Does not check the result itself; callers assert on the width before they touch pixels.
Image load(const std::string& file) { return arttest::decode(arttest::readBytes(kResources + "/" + file)); }

// Gives 0 for a fully transparent image. Tests use the result as a scale, because artwork that
// peaks at 0.05 opacity needs other thresholds than an opaque icon.
double maxAlpha(const Image& img) {
    double m = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) m = std::max(m, img.a(x, y));
    return m;
}

// Takes the strongest channel, not an average, so a saturated colour counts as bright: pure blue
// (0, 0, 1) gives 1.
double brightest(const Image& img, int x, int y) { return std::max({img.r(x, y), img.g(x, y), img.b(x, y)}); }

class ArtFile : public ::testing::TestWithParam<ArtCase> {};

TEST_P(ArtFile, HasTheSizeDepthAndChannelsTheGameExpects) {
    const ArtCase& c = GetParam();
    const auto bytes = arttest::readBytes(kResources + "/" + c.file);
    ASSERT_FALSE(bytes.empty()) << "missing " << c.file;
    // The header is read from the file's own bytes, since colour type and interlacing describe the
    // file and are not asked of the decoded image.
    const auto h = arttest::readHeader(bytes);
    ASSERT_TRUE(h.valid);
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
    EXPECT_EQ(h.bitDepth, c.bits);
    EXPECT_EQ(h.colourType, 6) << "RGBA";
    EXPECT_EQ(h.interlace, 0);
    const Image img = arttest::decode(bytes);
    ASSERT_EQ(img.width, c.width) << "stb_image cannot decode " << c.file;
    // Shows that decoding kept the file's depth: a 16-bit image reduced to 8 bits would report 255
    // and lose the fine steps that faint artwork needs.
    EXPECT_EQ(img.maxValue, c.bits == 16 ? 65535 : 255);
}

TEST_P(ArtFile, StaysWithinItsOpacityAndIsNotEmpty) {
    const ArtCase& c = GetParam();
    const Image img = load(c.file);
    ASSERT_GT(img.width, 0);
    // The cap is in raw steps, rounded down: 0.30 of 65535 is 19660.5, so 19660 is the highest
    // value allowed. The 1e-9 keeps a product that should be whole from landing just under it and
    // losing a step.
    const int cap = int(std::floor(c.alphaLimit * img.maxValue + 1e-9));
    int highest = 0;
    long drawn = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            highest = std::max<int>(highest, img.rawAlpha(x, y));
            // Drawn means above a tenth of the image's own limit, for example 0.01 for the
            // diamonds with their limit of 0.10, so faint artwork is not taken for empty.
            if (img.a(x, y) > 0.1 * c.alphaLimit) ++drawn;
        }
    // A tolerance of one step for the stripes' exact 0.05 (3276.75 in 16 bits).
    EXPECT_LE(highest, cap + (std::string(c.file) == "stripes.png" ? 1 : 0));
    // The lower bound catches artwork exported too faint: with a limit of 0.30 in 16 bits, the
    // strongest pixel must reach at least 15728.4, that is 15729.
    EXPECT_GE(highest, 0.8 * c.alphaLimit * img.maxValue) << "the artwork should use its opacity";
    EXPECT_GE(double(drawn) / (double(img.width) * img.height), c.minDrawn);
}

// Linear filtering mixes a pixel with its neighbours in straight colour: the
// faint and empty pixels around the artwork must carry its colour, not black.
TEST_P(ArtFile, FaintAndEmptyPixelsNextToTheArtworkKeepItsColour) {
    const Image img = load(GetParam().file);
    ASSERT_GT(img.width, 0);
    // Half the image's own peak separates artwork from its surroundings, whatever the image's
    // overall opacity.
    const double solid = 0.5 * maxAlpha(img);
    long checked = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (img.a(x, y) >= solid) continue;
            bool nearInk = false;
            // Looks at the eight neighbours, diagonals included, because bilinear sampling can
            // blend a pixel with a diagonal one. Positions outside the image are skipped, not
            // wrapped.
            for (int dy = -1; dy <= 1 && !nearInk; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < img.width && ny < img.height && img.a(nx, ny) >= solid)
                        nearInk = true;
                }
            if (!nearInk) continue;
            ++checked;
            // Colour is checked even where alpha is 0, so an export that blackens transparent
            // pixels fails here.
            ASSERT_GE(brightest(img, x, y), 0.25) << GetParam().file << " dark fringe at " << x << "," << y;
        }
    // Keeps the test from passing without having looked at anything. A fully transparent image
    // ends here too: solid is then 0, no pixel lies below it, and checked stays 0.
    EXPECT_GT(checked, 0);
}

// Nothing the game draws is cut off by the image's edge (the stripes alone
// run across it, side to side, so that they join up with the next tile).
// (Icons may use their whole square.)
class GameImage : public ArtFile {};

// GameImage derives from ArtFile for its parameter type alone; the ArtFile tests are not run again
// for it, since GoogleTest registers tests by suite name.
TEST_P(GameImage, KeepsItsOutermostRowsAndColumnsClear) {
    const ArtCase& c = GetParam();
    const Image img = load(c.file);
    ASSERT_GT(img.width, 0);
    const bool sidesToo = std::string(c.file) != "stripes.png";
    for (int x = 0; x < img.width; ++x) {
        ASSERT_EQ(img.rawAlpha(x, 0), 0) << "top, column " << x;
        ASSERT_EQ(img.rawAlpha(x, img.height - 1), 0) << "bottom, column " << x;
    }
    if (!sidesToo) return;
    for (int y = 0; y < img.height; ++y) {
        ASSERT_EQ(img.rawAlpha(0, y), 0) << "left, row " << y;
        ASSERT_EQ(img.rawAlpha(img.width - 1, y), 0) << "right, row " << y;
    }
}

// GoogleTest accepts letters, digits and underscores in parameter names, so
// "icons/quembrite-16.png" becomes "icons_quembrite_16_png". The generic argument lets ArtCase and
// LetterCase share it, as both have a file field. Two rows of one table with the same file would
// clash.
auto fileName = [](const auto& info) {
    std::string n = info.param.file;
    // The cast below matters: std::isalnum is undefined for a negative char, which plain char can
    // hold.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
};
INSTANTIATE_TEST_SUITE_P(Resources, ArtFile, ::testing::ValuesIn(kArt), fileName);
// The first eight are the game's images, the rest its icons.
INSTANTIATE_TEST_SUITE_P(Resources, GameImage, ::testing::ValuesIn(kArt, kArt + 8), fileName);

// Largest jump in opacity between neighbouring columns (or rows) inside the
// image, and across the wrap from the last to the first.
struct Seam {
    double inside = 0, wrap = 0;
};
// With vertical set, i walks down the rows and neighbours are compared top to bottom; otherwise it
// walks across the columns. Callers require wrap to be no larger than inside, so the tile's joint
// is no harsher than the edges already in the picture.
Seam seam(const Image& img, bool vertical) {
    Seam s;
    const int n = vertical ? img.height : img.width, m = vertical ? img.width : img.height;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            // The remainder joins the last line to the first: with n = 256, i = 255 gives next =
            // 0, and that difference goes to wrap while the others go to inside.
            const int next = (i + 1) % n;
            const double a = vertical ? img.a(j, i) : img.a(i, j);
            const double b = vertical ? img.a(j, next) : img.a(next, j);
            double& slot = next == 0 ? s.wrap : s.inside;
            slot = std::max(slot, std::fabs(a - b));
        }
    return s;
}

// Connected groups of drawn pixels (4-neighbours), with their centroids.
struct Blob {
    long count = 0;
    // Sums of pixel centres while a blob is being filled, divided by count once it is complete.
    double cx = 0, cy = 0;
};
// Scans for an unlabelled pixel above the threshold and flood-fills from it with an explicit
// stack, which avoids deep recursion on large shapes. Shapes that touch only at a corner stay
// separate, and a shape cut by the image's edge is not joined to the opposite side.
std::vector<Blob> blobs(const Image& img, double threshold) {
    std::vector<int> label(std::size_t(img.width) * img.height, -1);
    std::vector<Blob> out;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (label[std::size_t(y) * img.width + x] >= 0 || img.a(x, y) <= threshold) continue;
            Blob b;
            std::vector<std::pair<int, int>> stack{{x, y}};
            label[std::size_t(y) * img.width + x] = int(out.size());
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                ++b.count;
                // Half a pixel is added to measure from pixel centres: a shape filling columns 0
                // to 63 gets cx = 32, the true middle.
                b.cx += px + 0.5;
                b.cy += py + 0.5;
                const int nb[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto& d : nb) {
                    const int nx = px + d[0], ny = py + d[1];
                    if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
                    int& l = label[std::size_t(ny) * img.width + nx];
                    if (l >= 0 || img.a(nx, ny) <= threshold) continue;
                    // Labelled when pushed, not when popped, so a pixel reached from several
                    // neighbours enters the stack once and is counted once. The label is the index
                    // the blob gets when it is appended after the fill.
                    l = int(out.size());
                    stack.push_back({nx, ny});
                }
            }
            b.cx /= b.count;
            b.cy /= b.count;
            out.push_back(b);
        }
    return out;
}

TEST(Diamonds, AreAFourByFourGridThatTilesWithoutSeams) {
    const Image img = load("diamonds.png");
    ASSERT_EQ(img.width, 256);
    const auto found = blobs(img, 0.002);
    ASSERT_EQ(found.size(), 16u);
    std::set<std::pair<int, int>> cells;
    for (const Blob& b : found) {
        // Each cell is 64 pixels wide, so a centroid at 96.3 falls in cell 1, whose centre is 32 +
        // 64 = 96.
        const int i = int(b.cx / 64), j = int(b.cy / 64);
        EXPECT_NEAR(b.cx, 32 + 64 * i, 1.0);
        EXPECT_NEAR(b.cy, 32 + 64 * j, 1.0);
        cells.insert({i, j});
    }
    // The set drops repeats: sixteen blobs with two in the same cell would leave 15 entries.
    EXPECT_EQ(cells.size(), 16u) << "one diamond in each cell of the grid";
    for (bool vertical : {false, true}) {
        const Seam s = seam(img, vertical);
        EXPECT_LE(s.wrap, s.inside) << (vertical ? "rows" : "columns");
    }
    // White: the game tints them yellow and blue.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (img.a(x, y) > 0) {
                ASSERT_GT(std::min({img.r(x, y), img.g(x, y), img.b(x, y)}), 0.99);
            }
}

TEST(Stripes, AreWhiteFullWidthBandsOfUnevenHeightAtOneOpacity) {
    const Image img = load("stripes.png");
    ASSERT_EQ(img.width, 256);
    std::vector<int> heights;
    int run = 0;
    for (int y = 0; y < img.height; ++y) {
        // Column 0 stands for the row; the loop below proves the other columns equal to it.
        const double a = img.a(0, y);
        for (int x = 0; x < img.width; ++x) {
            ASSERT_EQ(img.rawAlpha(x, y), img.rawAlpha(0, y)) << "row " << y << " is not one band";
            if (img.a(x, y) > 0) {
                ASSERT_GT(std::min({img.r(x, y), img.g(x, y), img.b(x, y)}), 0.99);
            }
        }
        // Allows half a 16-bit step around 0.05. The ideal is 3276.75 steps, so 3277 passes, being
        // 0.25 off, and 3276 fails, being 0.75 off.
        ASSERT_TRUE(a == 0 || std::fabs(a - 0.05) <= 0.5 / 65535 + 1e-12) << "row " << y << " alpha " << a;
        if (a > 0) ++run;
        // A band closes at the first empty row after it, or at the last row of the image, where no
        // empty row follows to end it.
        if ((a == 0 || y + 1 == img.height) && run > 0) {
            heights.push_back(run);
            run = 0;
        }
    }
    EXPECT_GE(heights.size(), 6u);
    EXPECT_GE(std::set<int>(heights.begin(), heights.end()).size(), 3u) << "uneven widths";
    const Seam s = seam(img, true);
    EXPECT_LE(s.wrap, s.inside);
}

TEST(SpikeBall, IsCentredRoundAndRingedByPointedRays) {
    const Image img = load("spikeball.png");
    ASSERT_EQ(img.width, 256);
    double mass = 0, mx = 0, my = 0, diff = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const double a = img.a(x, y);
            mass += a;
            mx += a * (x + 0.5);
            my += a * (y + 0.5);
            // Both coordinates stay within 0 to 255 under this turn. The summed difference is
            // later divided by the total opacity, so the 0.02 limit is a share of the ink and does
            // not depend on how faint the ball is.
            diff += std::fabs(a - img.a(255 - y, x)); // the same ball turned by 90 degrees
        }
    ASSERT_GT(mass, 0);
    EXPECT_NEAR(mx / mass, 128.0, 0.5);
    EXPECT_NEAR(my / mass, 128.0, 0.5);
    EXPECT_LT(diff / mass, 0.02);

    // Around a circle: the disc is solid; further out, rays alternate with
    // gaps, and they narrow towards their points.
    auto around = [&](double r, int* transitions) {
        int on = 0, flips = 0;
        bool prev = false;
        const int n = 1440;
        // Samples every quarter of a degree. The extra step at i = n comes back round to the
        // start, so a change across the starting angle is counted too; it is left out of the
        // share, which still divides by n.
        for (int i = 0; i <= n; ++i) {
            const double t = 2 * M_PI * i / n;
            const bool ink = img.a(int(128 + r * std::cos(t)), int(128 + r * std::sin(t))) > 0.02;
            if (i > 0 && ink != prev) ++flips;
            if (i < n) on += ink;
            prev = ink;
        }
        if (transitions) *transitions = flips;
        return double(on) / n;
    };
    EXPECT_EQ(around(25, nullptr), 1.0);
    int flips = 0;
    const double near = around(70, &flips);
    // Each ray crossed gives two changes, one into ink and one out of it, hence 16 for eight rays.
    EXPECT_GE(flips, 16) << "at least eight rays";
    const double mid = around(90, nullptr), far = around(112, nullptr);
    EXPECT_GT(near, mid);
    EXPECT_GT(mid, far);
    EXPECT_GT(far, 0.0);
    // At 127.5 the circle touches the outermost rows and columns: 128 + 127.5 truncates to 255 and
    // 128 - 127.5 to 0.
    EXPECT_EQ(around(127.5, nullptr), 0.0) << "the points stay inside the image";
}

TEST(Arrow, PointsRightInMagentaCyanAndOrangeBands) {
    const Image img = load("arrow.png");
    ASSERT_EQ(img.width, 191);
    // Counts the drawn pixels of one column and optionally reports its first and last drawn rows,
    // both -1 when the column is empty.
    auto extent = [&](int x, int* top = nullptr, int* bottom = nullptr) {
        int n = 0, t = -1, b = -1;
        for (int y = 0; y < img.height; ++y)
            if (img.a(x, y) > 0.1) {
                ++n;
                if (t < 0) t = y;
                b = y;
            }
        if (top) *top = t;
        if (bottom) *bottom = b;
        return n;
    };
    int rightmost = 0, widest = 0, widestAt = 0;
    for (int x = 0; x < img.width; ++x) {
        const int e = extent(x);
        if (e > 0) rightmost = x;
        // The strict comparison keeps the leftmost of equally wide columns.
        if (e > widest) {
            widest = e;
            widestAt = x;
        }
    }
    EXPECT_GE(rightmost, img.width - 8) << "the tip reaches the right edge";
    EXPECT_GT(widestAt, img.width / 2) << "the head is on the right";
    EXPECT_GT(widest, 1.5 * extent(img.width / 4)) << "the head is wider than the shaft";
    // Measured three columns in from the tip, where a blunt end would still be wide.
    EXPECT_LT(extent(rightmost - 3), widest / 4) << "narrowing to a point";

    // Along the shaft, from top to bottom: magenta, cyan, orange.
    const int x = img.width / 3;
    int top = 0, bottom = 0;
    // At least ten rows are needed so that each third has three or more and its sample lies inside
    // the band.
    ASSERT_GT(extent(x, &top, &bottom), 9);
    // With top = 20 and bottom = 49 a third is 10 rows, and the samples fall on rows 25, 34 and
    // 44, near the middle of each band and away from the blended borders.
    const int third = (bottom - top + 1) / 3;
    auto isMagenta = [&](int y) { return img.r(x, y) > 0.8 && img.b(x, y) > 0.6 && img.g(x, y) < 0.5; };
    auto isCyan = [&](int y) { return img.g(x, y) > 0.8 && img.b(x, y) > 0.8 && img.r(x, y) < 0.5; };
    auto isOrange = [&](int y) {
        return img.r(x, y) > 0.8 && img.g(x, y) > 0.4 && img.g(x, y) < 0.8 && img.b(x, y) < 0.4;
    };
    EXPECT_TRUE(isMagenta(top + third / 2));
    EXPECT_TRUE(isCyan((top + bottom) / 2));
    EXPECT_TRUE(isOrange(bottom - third / 2));
}

// The lettered words: a fill of one hue over an offset shadow of another,
// spread across the image.
struct LetterCase {
    const char* file;
    // Plain function pointers suffice because the lambdas in the table capture nothing.
    bool (*isFill)(double r, double g, double b);
    bool (*isShadow)(double r, double g, double b);
    // Half-open range: 112 to 147 covers rows 112 to 146, and 0 to 0 checks no rows.
    int clearFrom, clearTo; // rows left empty (for the line the title screen writes between the words)
};
void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.file; }

// In each row the fill and shadow ranges exclude one another, for example red above 0.9 against
// red below 0.6 for the score heading. Keep that when adjusting them: a pixel matching both would
// be counted twice and marked as shadow.
const LetterCase kLetters[] = {
    {"title-vornak.png", [](double r, double g, double b) { return b > 0.9 && r > 0.55 && g < 0.65 && g > 0.2; },
     [](double r, double g, double b) { return b > 0.45 && b < 0.7 && r < 0.45 && g < 0.2; }, 112, 147},
    {"title-quembrite.png", [](double r, double g, double b) { return b > 0.9 && r < 0.6 && g > 0.4; },
     [](double r, double g, double b) { return g > 0.6 && r < 0.25 && b < 0.45; }, 0, 48},
    {"heading-score.png", [](double r, double g, double b) { return r > 0.9 && g < 0.45 && b < 0.4; },
     [](double r, double g, double b) { return b > 0.5 && r < 0.6 && g < 0.2; }, 0, 0},
    {"heading-credits.png", [](double r, double g, double b) { return r > 0.95 && g > 0.45 && b < 0.3; },
     [](double r, double g, double b) { return g > 0.45 && r < 0.3 && b < 0.3; }, 0, 0},
};

class Lettering : public ::testing::TestWithParam<LetterCase> {};

TEST_P(Lettering, IsAColouredFillOverAShadowOffsetDownAndRight) {
    const LetterCase& c = GetParam();
    const Image img = load(c.file);
    ASSERT_GT(img.width, 0);
    // Soft edge pixels are left out, so the shares below are measured on the strongly drawn parts
    // of the letters.
    const double solid = 0.8 * maxAlpha(img);
    long fill = 0, shadow = 0, drawn = 0;
    int minX = img.width, maxX = -1;
    std::vector<char> kind(std::size_t(img.width) * img.height, 0); // 1 fill, 2 shadow
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (img.a(x, y) < solid) continue;
            ++drawn;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            const double r = img.r(x, y), g = img.g(x, y), b = img.b(x, y);
            char& k = kind[std::size_t(y) * img.width + x];
            if (c.isFill(r, g, b)) {
                ++fill;
                k = 1;
            }
            if (c.isShadow(r, g, b)) {
                ++shadow;
                k = 2;
            }
        }
    ASSERT_GT(drawn, 0);
    EXPECT_GT(double(fill) / drawn, 0.5) << "mostly the fill colour";
    ASSERT_GT(double(shadow) / drawn, 0.05) << "a visible shadow";
    // The visible shadow peeks out below and to the right of the fill: up
    // and left of a shadow pixel there is fill far more often than down and
    // right of it.
    auto fillAt = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < img.width && y < img.height && kind[std::size_t(y) * img.width + x] == 1;
    };
    long upLeft = 0, downRight = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (kind[std::size_t(y) * img.width + x] == 2) {
                // Looks two pixels along the diagonal each way; the bool adds 0 or 1. With 90 hits
                // up-left and 20 down-right the check below holds, since 90 > 40; a shadow spread
                // evenly around the letters would give similar counts and fail.
                upLeft += fillAt(x - 2, y - 2);
                downRight += fillAt(x + 2, y + 2);
            }
    EXPECT_GT(upLeft, 2 * downRight) << "shadow offset down and to the right";
    EXPECT_GT(maxX - minX, 0.7 * img.width) << "the word spans the image";
    // Uses raw alpha, so even the faintest pixel in the reserved rows fails, not just the solid
    // ones counted above.
    for (int y = c.clearFrom; y < c.clearTo; ++y)
        for (int x = 0; x < img.width; ++x) ASSERT_EQ(img.rawAlpha(x, y), 0) << "row " << y << " should stay clear";
}

INSTANTIATE_TEST_SUITE_P(Resources, Lettering, ::testing::ValuesIn(kLetters), fileName);

TEST(Icons, ShowCyanAndYellowCellsAndARedSpikeBallOnAClearGround) {
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const Image img = load("icons/quembrite-" + std::to_string(size) + ".png");
        ASSERT_EQ(img.width, size);
        long cyan = 0, yellow = 0, red = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // Thin or blended edge pixels are ignored, as their colour says little about the
                // shape.
                if (img.a(x, y) < 0.4) continue;
                const double r = img.r(x, y), g = img.g(x, y), b = img.b(x, y);
                cyan += g > 0.7 && b > 0.6 && r < 0.5;
                yellow += r > 0.7 && g > 0.7 && b < 0.45;
                red += r > 0.6 && g < 0.35 && b < 0.4;
            }
        // Half a percent of the area, but at least two pixels: 2 at size 16, 5 at 32, 11 at 48 and
        // 327 at 256.
        const long minimum = std::max(2L, long(size) * size / 200);
        EXPECT_GE(cyan, minimum);
        EXPECT_GE(yellow, minimum);
        EXPECT_GE(red, minimum);
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}})
            EXPECT_EQ(img.rawAlpha(x, y), 0) << "corner " << x << "," << y;
    }
}

// The small icons are drawn for their pixel grid, not shrunk from the large
// one: opaque shapes with sharp edges, where a shrunk picture is mostly soft,
// half-covered pixels.
TEST(Icons, SmallSizesAreDrawnSharpForTheirSize) {
    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(size);
        const Image img = load("icons/quembrite-" + std::to_string(size) + ".png");
        ASSERT_EQ(img.width, size);
        long drawn = 0, soft = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                if (img.rawAlpha(x, y) == 0) continue;
                ++drawn;
                // Soft means drawn but below 0.9 opacity; empty pixels were skipped above and do
                // not dilute the share.
                soft += img.a(x, y) < 0.9;
            }
        // Guards the division below and rejects a nearly empty icon: at size 16 more than 85 of
        // the 256 pixels must be drawn.
        ASSERT_GT(drawn, size * size / 3);
        EXPECT_LT(double(soft) / double(drawn), 0.25) << soft << " of " << drawn << " drawn pixels are soft";
    }
}

TEST(ResourceList, NamesFilesThatExist) {
    std::ifstream list(kResources + "/resources.list");
    ASSERT_TRUE(list) << "resources.list";
    std::string line;
    std::set<int> ids;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string type, file;
        int id = 0;
        // Fields are separated by white space, so a file name containing a space would be cut at
        // it, and further text on the line is ignored.
        ASSERT_TRUE(fields >> type >> id >> file) << line;
        EXPECT_TRUE(type == "IMAGE" || type == "TTF") << line;
        // insert reports false in second when the id is already in the set, which is how a
        // repeated id is caught.
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
        EXPECT_FALSE(arttest::readBytes(kResources + "/" + file).empty()) << file;
    }
    // The exact set is required, so adding or removing a resource means changing this list as well
    // as resources.list.
    EXPECT_EQ(ids, (std::set<int>{128, 129, 130, 131, 132, 133, 134, 135, 136}));
}

} // namespace
