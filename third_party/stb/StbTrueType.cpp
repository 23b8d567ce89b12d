// stb_truetype: reading TrueType fonts and rasterising their glyphs.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
