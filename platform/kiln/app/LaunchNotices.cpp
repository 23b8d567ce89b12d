// LaunchNotices: the texts.
#include "platform/kiln/app/LaunchNotices.h"

#include "platform/kiln/core/Resources.h"

namespace kiln::detail {
namespace {

// Brings its own blank line at the end, so the window and graphics notices can splice it between
// two paragraphs; an empty error adds nothing and leaves their spacing intact.
std::string saying(const std::string& error) {
    return error.empty() ? std::string() : "(The system says: " + error + ")\n\n";
}

// Each phrase carries its own article or possessive because hookFailedNotice puts it in
// mid-sentence: type "IMAGE" with id 7 reads "an image inside it (number 7) could not be loaded."
std::string resourceKind(const std::string& type) {
    if (type == "IMAGE") return "an image";
    if (type == "TTF") return "its font";
    return "a resource of the type " + type;
}

} // namespace

std::string noDisplayNotice() {
    return "The game cannot start: it found no display to open its window on.\n\n"
           "Start it from the desktop of a graphical session.\n";
}

std::string noWindowNotice(const std::string& error) {
    return "The game cannot start: it could not open its window.\n\n" + saying(error) +
           "Update the graphics driver (on Linux, your distribution's Mesa drivers), restart the computer, and "
           "start the game again.\n";
}

// `api` must not be null, since it is appended as a C string; `error` may be empty.
std::string noGraphicsNotice(const char* api, const std::string& error) {
    return std::string("The game cannot start: it draws with ") + api +
           ", which the graphics driver of this computer does not offer.\n\n" + saying(error) +
           "Update the graphics driver. On Windows, install the latest driver from the maker of your graphics "
           "card (Intel, AMD or NVIDIA): the one Windows installs on its own often lacks OpenGL. On Linux, "
           "install your distribution's Mesa drivers. Then start the game again.\n";
}

std::string hookFailedNotice(const std::exception& error, const std::string& file) {
    // Starts with its own paragraph break and ends without one, so both messages below read
    // properly with or without a file.
    const std::string where = file.empty() ? std::string() : "\n\n    " + file;
    // The pointer form yields null for other exceptions instead of throwing. It needs the
    // exception by reference: a copy sliced to std::exception would never match.
    if (const auto* resource = dynamic_cast<const ResourceLoadExc*>(&error)) {
        return "The game cannot start: its program file is damaged or incomplete: " + resourceKind(resource->type()) +
               " inside it (number " + std::to_string(resource->id()) + ") could not be loaded." + where + "\n\n(" +
               error.what() + ")\n\nUnpack the game's zip again or reinstall its package, to get an undamaged copy.\n";
    }
    return std::string("The game stopped because of an error:\n\n    ") + error.what() + where +
           "\n\nStart it again; if it stops again, unpack the game's zip again or reinstall its package.\n";
}

} // namespace kiln::detail
