// BotPlayer: the bot's hand on the mouse, shared by the long runs. Every
// seventh frame it follows some cell with the pointer; every eleventh, at
// the chance it is given (four times in five for a quick player), it clicks a ready cell where it is drawn (the inverse of
// windowToWorld), as a quick player would. Its dice are its own, apart from
// the game's generator, so a run repeats.
#pragma once
#include <random>

#include "tests/app/GameHarness.h"

namespace harness {

class BotPlayer {
public:
    explicit BotPlayer(unsigned seed, float clickChance = 0.8f) : dice_(seed), clickChance_(clickChance) {}

    struct Moves {
        bool clicked = false; // it clicked a ready cell
        bool slipped = false; // and the colony grew by one
    };

    // The bot's moves before frame `frame`.
    Moves play(Game& g, long long frame) {
        Moves m;
        MainApp& a = g.a();
        if (frame % 7 == 0 && !a.colony.cells.empty()) {
            Cell* c = a.colony.cells[static_cast<std::size_t>(dice_() % a.colony.cells.size())];
            g.hover(c->position + glm::vec2(roll() * 10 - 5, roll() * 10 - 5));
        }
        if (frame % 11 == 0 && roll() < clickChance_) {
            if (Cell* c = g.readyCell()) {
                const std::size_t before = a.colony.cells.size();
                g.click(c->position);
                m.clicked = true;
                m.slipped = a.colony.cells.size() == before + 1;
            }
        }
        return m;
    }

    // A number in 0..1 from the bot's dice, for its other choices.
    float roll() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(dice_); }

private:
    std::mt19937 dice_;
    float clickChance_;
};

} // namespace harness
