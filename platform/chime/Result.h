// Result: the codes every Chime call returns, and their texts.
//
// 0 is success. The numbering is ours; codes 19 to 57 are unused. Buffer
// creation failing in the output is 58, and callers retry with a stereo
// speaker mode on it. errorString gives one sentence for each code in the
// table and "Unknown error." for anything else.
#pragma once
#include <span>

namespace chime {

enum Result : int {
    OK = 0,
    ERR_INVALID_PARAM = 1,        // an argument is out of range, null where it may not be, or not finite
    ERR_INVALID_HANDLE = 2,       // the event or parameter handle no longer refers to a live instance
    ERR_UNINITIALIZED = 3,        // the call needs EventSystem::init first
    ERR_INITIALIZED = 4,          // the call is only allowed before EventSystem::init
    ERR_FILE_NOTFOUND = 5,        // no file by that name
    ERR_FILE_BAD = 6,             // the file is damaged, truncated or not a sound project
    ERR_FILE_VERSION = 7,         // a sound project of a format version this engine does not read
    ERR_FILE_READ = 8,            // the file exists but could not be read
    ERR_FILE_TOOLARGE = 9,        // the file is larger than the engine accepts
    ERR_EVENT_NOTFOUND = 10,      // no loaded project has an event by that path
    ERR_EVENT_FAILED = 11,        // no instance now: the pool is full, or the event's limit or interval refused one
    ERR_PARAMETER_NOTFOUND = 12,  // the event has no parameter by that name
    ERR_OUTPUT_INIT = 13,         // the output (SDL's audio subsystem) could not be started
    ERR_OUTPUT_NODRIVERS = 14,    // the device has no driver with that number
    ERR_MEMORY = 15,              // out of memory
    ERR_QUEUE_FULL = 16,          // the mixer's command queue was full; the command was dropped
    ERR_INVALID_CALL = 17,        // the call does not fit the current state (renderOffline on a live device)
    ERR_UNSUPPORTED = 18,         // a format, rate or mode the engine cannot produce
    ERR_OUTPUT_CREATEBUFFER = 58, // the device could not be opened in the requested speaker mode; retry in stereo
};

// One sentence for every code in the table; "Unknown error." otherwise.
const char* errorString(int result);

// The table itself, in code order, for listings and tests.
struct ResultInfo {
    Result code;
    const char* name;
    const char* text;
};
std::span<const ResultInfo> resultTable();

} // namespace chime
