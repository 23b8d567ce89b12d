// The hand-lettered title words and headings of the title screen.
#include "tools/artgen/Artwork.h"
#include "tools/artgen/Lettering.h"

namespace artgen {
namespace {

Artwork letter(const char* file, int w, int h, int bits, double limit, const std::string& text,
               const LetteringStyle& st) {
    Canvas canvas(w, h);
    paintWord(canvas, text, st);
    canvas.scaleAlpha(limit);
    return {file, bits, limit, std::move(canvas)};
}

} // namespace

Artwork makeTitleVornak() {
    LetteringStyle st;
    st.seed = 0x7011a4u;
    // The upper two thirds: the title screen writes "in Tarvo" across the
    // image's lower part, between this word and the next.
    st.boxBottom = 108.0;
    st.spacing = 17.0;
    st.fillTop = {0.90, 0.64, 1.0};
    st.fillBottom = {0.68, 0.32, 1.0};
    st.shadow = {0.36, 0.10, 0.58};
    return letter("title-vornak.png", 392, 147, 16, 0.50, "Vornak", st);
}

Artwork makeTitleQuembrite() {
    LetteringStyle st;
    st.seed = 0x9e3b17u;
    st.boxTop = 52.0; // below the "in Tarvo" line
    st.spacing = 19.0;
    st.thick = 11.0;
    st.thin = 3.4;
    st.fillTop = {0.60, 0.85, 1.0};
    st.fillBottom = {0.26, 0.54, 1.0};
    st.shadow = {0.14, 0.72, 0.34};
    return letter("title-quembrite.png", 498, 148, 16, 0.50, "Quembrite", st);
}

Artwork makeHeadingScore() {
    LetteringStyle st;
    st.seed = 0x5c03eu;
    st.thick = 13.0;
    st.thin = 5.0;
    st.shadowDx = 3.0;
    st.shadowDy = 3.0;
    st.margin = 3.0;
    st.fillTop = {1.0, 0.40, 0.32};
    st.fillBottom = {0.95, 0.14, 0.18};
    st.shadow = {0.48, 0.12, 0.62};
    return letter("heading-score.png", 214, 72, 8, 0.50, "SCORE:", st);
}

Artwork makeHeadingCredits() {
    LetteringStyle st;
    st.seed = 0xc4ed17u;
    st.thick = 14.0;
    st.thin = 6.0;
    st.spacing = 12.0;
    st.shadowDx = 2.0;
    st.shadowDy = 2.0;
    st.margin = 2.0;
    st.dryBrush = 0.15;
    st.fillTop = {1.0, 0.76, 0.26};
    st.fillBottom = {1.0, 0.52, 0.10};
    st.shadow = {0.16, 0.56, 0.16};
    return letter("heading-credits.png", 168, 41, 8, 0.55, "CREDITS:", st);
}

} // namespace artgen
