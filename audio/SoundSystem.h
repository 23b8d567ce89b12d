// SoundSystem: the game's one link to the Chime audio engine.
//
// It starts the engine, loads the sound project "Gemmolia.fev" from the
// working directory, holds the music event with its three parameters
// ("Density", "Time", "Start"), advances the engine once per frame and plays
// one-shot effects by event path. All sound content lives in the project; the
// game only names events and parameters and writes parameter values.
//
// Use:
//   SoundSystem& sound = SoundSystem::instance();   // made on first use
//   sound.init();                                   // once, at set-up
//   sound.music->start();                           // the app starts the music
//   each frame: sound.densityParam->setValue(...); sound.update(dt);
//   effects:    sound.playOneShot("Gemmolia/OneShot/Slip_Cellule");
//
// A failure during init() is fatal (checkResult). After start-up no result is
// looked at, and calls on handles that are still null are left out (a too-old
// engine stops the start-up early and the game runs on silently).
// The instance ends at process exit, in the static clean-up, where it releases
// the event system and with it everything made under it.
#pragma once

#include "platform/chime/Chime.h"

class SoundSystem {
public:
    chime::EventSystem* eventSystem = nullptr; // owns everything below
    chime::System* system = nullptr;           // the low-level system under it
    chime::Event* music = nullptr;             // "Gemmolia/Music/Music_Ingame"
    chime::EventParameter* densityParam = nullptr;
    chime::EventParameter* timeParam = nullptr;
    chime::EventParameter* startParam = nullptr;
    bool playing = false;    // true while a round is played (written by the app)
    float playTime = 0.0f;   // seconds played in this round
    float startLevel = 0.0f; // the value last written to "Start", 0..1

    // The lowest engine version the game runs with.
    static constexpr unsigned kRequiredVersion = 0x00043207;

    SoundSystem() = default;
    ~SoundSystem(); // releases the event system, if one was made
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // The one sound system of the process, made on the first call; it ends at
    // process exit.
    static SoundSystem& instance();

    // Start-up: creates and initialises the engine, loads the project, fetches
    // the music event and its parameters. Called once. Does not start the music.
    void init();

    // Per-frame step: engine update, "Time" while playing, "Start" easing
    // toward 1 while playing and toward 0 otherwise.
    void update(float dt);

    // Plays one fresh instance of a one-shot event; silent if none is given.
    void playOneShot(const char* path);
};

// The start-up error check: returns for success; otherwise writes
// "Chime error! (<code>) <text>" to the console stream and exits with -1.
void checkResult(chime::Result result);
