// SoundSystem: the game's one link to the Chime audio engine.
//
// It starts the engine, loads the sound project "Gemmolia.fev", holds the
// music event with its three parameters ("Density", "Time", "Start"),
// advances the engine once per frame and plays one-shot effects by event
// path. All sound content lives in the project; the
// game only names events and parameters and writes parameter values.
//
// Use:
//   SoundSystem& sound = SoundSystem::instance();   // made on first use
//   sound.init();                                   // once, at set-up
//   sound.music->start();                           // the app starts the music
//   each frame: sound.densityParam->setValue(...); sound.update(dt);
//   effects:    sound.playOneShot("Gemmolia/OneShot/Slip_Cellule");
//
// init() may be split in two so that the engine and its device start while
// the window opens: beginInit() runs the start-up on a thread of its own,
// finishInit() waits for it and only then checks its results, on the calling
// thread, exactly as init() does (the same error line, the same exit), so a
// failure is reported where init() would have stopped. Between the two
// nothing of the sound system but `playing` and `playTime`, update() and
// playOneShot() may be touched (the last two leave the engine alone until
// finishInit() has run), and startFinished() says, without waiting, when
// finishInit() would not wait: a game on slow storage keeps its window
// drawing and answering while the project loads.
//
// The project is opened by its bare name, so from the working directory; only
// when it is not there, from each of projectFolders in turn (a program started
// from a shortcut, a launcher or a terminal elsewhere still finds it).
//
// A failure during init() is fatal (checkResult). After start-up no result is
// looked at, and calls on handles that are still null are left out (a too-old
// engine stops the start-up early and the game runs on silently).
// The instance ends at process exit, in the static clean-up, where it releases
// the event system and with it everything made under it.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "audio/StartupNotice.h"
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
    // Where the project is looked for when it is not in the working
    // directory, in order, each folder ending in its separator (the app
    // fills it: beside the program, then the installed data folders). Set
    // before the start-up begins.
    std::vector<std::string> projectFolders;

    // The sound project's file name.
    static constexpr const char* kProjectFile = "Gemmolia.fev";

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
    // The same as beginInit() then finishInit().
    void init();
    // Starts init()'s work on a thread, where the engine may start on one
    // (chime::startsOnAnotherThread(): not in the browser, nor on Windows,
    // whose audio start-up belongs to the thread that uses it; there
    // finishInit() does all of it). Called at most once, before finishInit().
    void beginInit();
    // Waits for the work beginInit() started (does it now if none was
    // started: without beginInit() it is init()), then checks its results as
    // init() does.
    void finishInit();
    // Whether finishInit() would return without waiting: the work
    // beginInit() started on a thread has ended, or none was started on one.
    // Never waits.
    bool startFinished() const;
    // Whether finishInit() has run: until then update() and playOneShot()
    // leave the engine alone.
    bool ready() const { return ready_; }
    // Waits for a start-up that beginInit() began to end, and leaves its
    // results unlooked at: for a program that ends before finishInit() (its
    // window did not open), so that nothing of the start-up still runs while
    // the rest of the program shuts down.
    void awaitStart();

    // Per-frame step: engine update, "Time" while playing, "Start" easing
    // toward 1 while playing and toward 0 otherwise (the engine's part once
    // ready()).
    void update(float dt);

    // Plays one fresh instance of a one-shot event; silent if none is given,
    // and before ready().
    void playOneShot(const char* path);

private:
    // What the start-up found, for finishInit() to check.
    struct Outcome {
        audio::StartFailure failure; // the first call that failed, if any (result OK otherwise)
        bool tooOld = false;         // the engine's version is below kRequiredVersion
        unsigned version = 0;        // the version it reported
    };
    // The start-up's calls in order, stopping at the first failure.
    Outcome startEngine();
    // Loads the project by its bare name, then from each of projectFolders
    // while it is not found; says in `out` which file it loaded or refused,
    // or where it looked.
    chime::Result loadProject(Outcome& out);

    std::thread starter_; // runs startEngine() between beginInit() and finishInit()
    Outcome outcome_;
    std::atomic<bool> finished_{false}; // starter_'s work is done
    bool begun_ = false;                // beginInit() was called and finishInit() not yet
    bool onThread_ = false;             // and its work went to starter_
    bool ready_ = false;                // finishInit() has run
};

// The start-up error check: returns for success; otherwise writes
// "Chime error! (<code>) <text>" to the console stream, tells the player
// (kiln::tellFailure) the notice given, or one saying only what the code
// says, and exits with -1.
void checkResult(chime::Result result, const std::string& notice = {});
