// Colony: the game's world, its cells, spikes, camera and round counters.
//
// Cells and spikes are created with new and held in ordered lists; a removal
// keeps the order of the rest, as list order decides ties and the order of
// work. A cell that leaves the colony during a frame stays readable until the
// end of that frame: it is parked in `departed` and freed at the start of the
// next step or at the next clear.
#pragma once
#include <vector>

#include <glm/vec2.hpp>

#include "platform/kiln/gfx/Texture.h"
#include "sim/Cell.h"
#include "sim/Spike.h"

class Colony {
public:
    // Makes textures from embedded images; the game passes
    // kiln::loadTextureResource, headless tools pass nothing.
    using TextureLoader = kiln::Texture (*)(int id, const char* type);

    Colony() = default;
    ~Colony();
    Colony(const Colony&) = delete;
    Colony& operator=(const Colony&) = delete;

    void setup(TextureLoader loader = nullptr);
    void reset();
    void clear();
    void addCell(glm::vec2 at);
    void addSpike(glm::vec2 at);
    Cell* pick(glm::vec2 at) const;
    bool slip(Cell* cell);
    void step(float dt, bool frozen);

    void draw();                                       // drawn by render/
    void drawLayer(const kiln::Texture& texture, float scrollFactor, float tileScale);

    // Fields in declared order.
    int width = 0;
    int height = 0;
    glm::vec2 camera{0.0f, 0.0f};
    std::vector<Cell*> cells;
    float lastSpawnY = 0.0f;
    float topY = 0.0f;
    int score = 0;
    int combo = 0;
    float scoreAccumulator = 0.0f;
    std::vector<Spike*> spikes;
    kiln::Texture diamondTexture;
    kiln::Texture stripeTexture;

    // Cells and spikes that left during the current frame, still readable.
    std::vector<Cell*> departed;
    std::vector<Spike*> departedSpikes;
};
