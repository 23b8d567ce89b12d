// StartupNotice: the texts, one for each way the sound start-up fails.
#include "audio/StartupNotice.h"

namespace audio {
namespace {

// Turns a StartFailure into the text shown to the player. startupNotice picks a builder by the
// failed step, and for the project step also by the result code. The builders share no state: each
// returns a finished string, adding the engine's own error text or the reinstall advice where that
// helps.
constexpr const char* kReinstall =
    "To mend it, unpack the game's zip again or reinstall its package, so that every file of the game is back "
    "in its place.";

std::string detail(chime::Result result) {
    return std::string("(The sound engine says: ") + chime::errorString(result) + ")";
}

std::string projectNotFound(const StartFailure& f) {
    std::string text = "The game cannot start: its sound file, Gemmolia.fev, is missing.\n\nIt was looked for in:\n";
    for (std::size_t i = 0; i < f.searched.size(); ++i) {
        text += "    " + f.searched[i];
        // Index 0 gets this label by position alone, so the caller must put the working directory
        // first.
        if (i == 0) text += "  (the folder the game was started in)";
        text += "\n";
    }
    return text + "\n" + kReinstall + "\n";
}

std::string projectRefused(const StartFailure& f) {
    std::string what;
    // Each text put in what is a lower-case clause without a full stop, because the return below
    // sets it between "The game cannot start: " and a colon.
    switch (f.result) {
        case chime::ERR_FILE_VERSION:
            what = "its sound file belongs to another version of the game";
            break;
        case chime::ERR_FILE_READ:
            what = "its sound file could not be read (it may be locked by another program, or you may lack the "
                   "right to read it)";
            break;
        case chime::ERR_MEMORY:
            // Returns early to leave out the reinstall advice, since new files would not free any
            // memory.
            return "The game cannot start: there is not enough free memory to load its sound file:\n\n    " +
                   f.projectFile + "\n\nClose other programs and start the game again.\n";
        case chime::ERR_EVENT_NOTFOUND:
        case chime::ERR_PARAMETER_NOTFOUND:
            what = "its sound file does not hold the game's music; it is damaged or belongs to another game";
            break;
        default:
            what = "its sound file is damaged";
            break;
    }
    return "The game cannot start: " + what + ":\n\n    " + f.projectFile + "\n\n" + detail(f.result) + "\n\n" +
           kReinstall + "\n";
}

std::string outputFailed(const StartFailure& f) {
    return "The game cannot start: its sound could not be started.\n\n" + detail(f.result) +
           "\n\nCheck that a sound device is connected and switched on, close programs that may be holding it, "
           "and start the game again.\n";
}

} // namespace

std::string startupNotice(const StartFailure& failure) {
    switch (failure.step) {
        case StartStep::Engine:
        case StartStep::Output:
            return outputFailed(failure);
        case StartStep::Project:
            // Only this step lists the searched folders; ERR_FILE_NOTFOUND at the Music step would
            // fall to the "damaged" default in projectRefused.
            if (failure.result == chime::ERR_FILE_NOTFOUND) return projectNotFound(failure);
            return projectRefused(failure);
        case StartStep::Music:
            return projectRefused(failure);
    }
    // Reached only when step holds a value outside the enumerators handled above.
    return outputFailed(failure);
}

} // namespace audio
