// Colony: the game's world, its cells, spikes, camera and round counters.
//
// Cells and spikes are created with new and held in ordered lists; a removal
// keeps the order of the rest, as list order decides ties and the order of
// work.
//
// Departed cells. A cell that leaves `cells` (it slipped, grew full, finished
// dying or fell behind the view) stays readable until the end of the frame in
// which it left, because the hovered cell and the step's chain may still name
// it. It is parked in `departed` (spikes in `departedSpikes`) and freed:
//   - at the start of the next Colony::step, before anything else; or
//   - at Colony::clear (so at every reset) and at the colony's destruction.
// Why the start of the next step is late enough: a frame is events, then the
// update (pick the hovered cell, then step), then the draw. A cell that leaves
// during a step is read by that frame's draw and freed by the next frame's
// step. A cell that slips on a click (between frames) was maybe the hovered
// cell of the frame before; nothing reads that pointer until the next update
// picks the hovered cell anew, and pick only returns cells still in `cells`,
// so freeing it in that update's step is safe too. Whoever holds a Cell*
// across a Colony::step or a Colony::clear must pick it again.
// So `departed` never holds more than one frame's worth of cells.
#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "sim/Cell.h"
#include "sim/Effects.h"
#include "sim/PushApart.h"
#include "sim/Spike.h"

class Colony {
public:
    Colony() = default;
    ~Colony();
    Colony(const Colony&) = delete;
    Colony& operator=(const Colony&) = delete;

    // The field's size, 1280 by 720. The textures it is drawn with belong to
    // the drawing (render/WorldTextures.h).
    void setup();
    void reset();
    void clear();
    void addCell(glm::vec2 at);
    void addSpike(glm::vec2 at);
    Cell* pick(glm::vec2 at) const;
    bool slip(Cell* cell);
    // One frame: the phases run in the order step() lists them.
    void step(float dt, bool frozen);

    // Frees the parked cells and spikes of the frame before (see above).
    void freeDeparted();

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

    // Cells and spikes that left during the current frame, still readable.
    std::vector<Cell*> departed;
    std::vector<Spike*> departedSpikes;

    // The step's chain: cells reached by spread waves, slipped in order. Kept
    // as a member so its storage is reused from step to step; empty between
    // steps. It may name a cell twice or a cell that has left.
    std::vector<Cell*> chain;

    // The effects the last step raised, in the order they happened; emptied
    // as the next step begins and by clear(). Its storage is reused too.
    sim::EffectList effects;

private:
    // The phases of step().
    void updateCellsAndWaves(float dt, bool frozen);
    void slipTheChain();
    void turnSpikes(float dt, bool frozen);
    void followTheHighestCell();
    void bounceOffWallsAndDropFallen();
    void pushOverlappingCellsApart();
    void touchSpikes();
    void spawnSpikesAhead();
    void addToScore(float dt);

    void removeCell(std::size_t index);
    void removeSpike(std::size_t index);

    sim::PairGrid pairGrid; // the collisions' grid, kept so that steps allocate nothing
};
