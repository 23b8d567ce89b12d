// Result: the codes every Chime call returns, and their texts (the table in
// Result.cpp says what each code means).
//
// 0 is success. The numbering is ours; codes 19 to 57 are unused. Buffer
// creation failing in the output is 58, and callers retry with a stereo
// speaker mode on it.
#pragma once
#include <span>

namespace chime {

enum Result : int {
    OK = 0,
    ERR_INVALID_PARAM = 1,
    ERR_INVALID_HANDLE = 2,
    ERR_UNINITIALIZED = 3,
    ERR_INITIALIZED = 4,
    ERR_FILE_NOTFOUND = 5,
    ERR_FILE_BAD = 6,
    ERR_FILE_VERSION = 7,
    ERR_FILE_READ = 8,
    ERR_FILE_TOOLARGE = 9,
    ERR_EVENT_NOTFOUND = 10,
    ERR_EVENT_FAILED = 11,
    ERR_PARAMETER_NOTFOUND = 12,
    ERR_OUTPUT_INIT = 13,
    ERR_OUTPUT_NODRIVERS = 14,
    ERR_MEMORY = 15,
    ERR_QUEUE_FULL = 16,
    ERR_INVALID_CALL = 17,
    ERR_UNSUPPORTED = 18,
    ERR_OUTPUT_CREATEBUFFER = 58,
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
