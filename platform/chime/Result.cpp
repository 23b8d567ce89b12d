// Result: the text of every result code.
#include "platform/chime/Result.h"

namespace chime {

namespace {
// Holds one row per Result code and serves the rows in two ways: errorString searches them for a
// message, and resultTable hands out a view of the whole array. Both read the same data, so a row
// added here shows up in both. Rows stand in the order of the numbers in Result.h, 0 to 18 and
// then 58. A new code must be put in its place by hand, since the search does not depend on the
// order.
constexpr ResultInfo kResults[] = {
    {OK, "OK", "No errors."},
    {ERR_INVALID_PARAM, "ERR_INVALID_PARAM", "An invalid parameter was passed to this function."},
    {ERR_INVALID_HANDLE, "ERR_INVALID_HANDLE",
     "An invalid object handle was used; the instance has already finished or was never handed out."},
    {ERR_UNINITIALIZED, "ERR_UNINITIALIZED", "The event system has not been initialised yet; call init first."},
    {ERR_INITIALIZED, "ERR_INITIALIZED", "This call is only allowed before the event system is initialised."},
    {ERR_FILE_NOTFOUND, "ERR_FILE_NOTFOUND", "File not found."},
    {ERR_FILE_BAD, "ERR_FILE_BAD", "The file is damaged, truncated or not a sound project."},
    {ERR_FILE_VERSION, "ERR_FILE_VERSION",
     "The sound project was written in a format version this engine does not read."},
    {ERR_FILE_READ, "ERR_FILE_READ", "The file could not be read."},
    {ERR_FILE_TOOLARGE, "ERR_FILE_TOOLARGE", "The file is larger than the engine accepts."},
    {ERR_EVENT_NOTFOUND, "ERR_EVENT_NOTFOUND", "No event with this path exists in the loaded projects."},
    {ERR_EVENT_FAILED, "ERR_EVENT_FAILED",
     "No event instance can be given now: all are in use, or the event is at its instance limit or interval."},
    {ERR_PARAMETER_NOTFOUND, "ERR_PARAMETER_NOTFOUND", "The event has no parameter with this name."},
    {ERR_OUTPUT_INIT, "ERR_OUTPUT_INIT", "The audio output could not be started."},
    {ERR_OUTPUT_NODRIVERS, "ERR_OUTPUT_NODRIVERS", "There is no output driver with this number."},
    {ERR_MEMORY, "ERR_MEMORY", "Not enough memory."},
    {ERR_QUEUE_FULL, "ERR_QUEUE_FULL", "The mixer's command queue was full and the command was dropped."},
    {ERR_INVALID_CALL, "ERR_INVALID_CALL", "This call is not valid in the current state of the engine."},
    {ERR_UNSUPPORTED, "ERR_UNSUPPORTED", "The requested format, rate or mode is not supported."},
    {ERR_OUTPUT_CREATEBUFFER, "ERR_OUTPUT_CREATEBUFFER",
     "The output device could not create its buffer in the requested speaker mode; try stereo."},
};
} // namespace

// Compares codes instead of indexing with result, because the numbering has a gap: code 58 sits at
// index 19. A number without a row, such as 19 or -1, runs through the loop to the last return, so
// the pointer is never null. It points to a string literal, which the caller must not free.
const char* errorString(int result) {
    for (const ResultInfo& info : kResults)
        if (info.code == result) return info.text;
    return "Unknown error.";
}

std::span<const ResultInfo> resultTable() { return kResults; }

} // namespace chime
