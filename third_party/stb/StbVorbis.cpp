// stb_vorbis: the Ogg Vorbis decoder behind the sound engine's music. Only its
// push API is built (the engine hands it pages it has read and checked
// itself), for at most two channels, and it takes all its memory from the
// buffer each decoder is given: nothing here opens files or calls malloc on
// its own.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PULLDATA_API
#define STB_VORBIS_NO_INTEGER_CONVERSION
#define STB_VORBIS_MAX_CHANNELS 2
#include <stb_vorbis.h>
