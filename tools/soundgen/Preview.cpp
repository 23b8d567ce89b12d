// Preview writer (see Preview.h).
#include "tools/soundgen/Preview.h"

#include <algorithm>
#include <cstdio>

#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/Wav.h"

namespace soundgen {

namespace {

// Integrated and momentary-maximum loudness and the true peak of a buffer.
void printLoudness(const Stereo& s) {
    // The meter takes one channel at a time, so the higher of the two linear peaks stands for the
    // buffer and becomes decibels only when printed.
    const double tp = std::max(loudness::truePeak(s.left), loudness::truePeak(s.right));
    std::printf("  %6.1f LUFS  M max %6.1f  %6.1f dBTP", loudness::integrated(s.left, s.right),
                loudness::momentaryMax(s.left, s.right), gainToDb(tp));
}

} // namespace

bool writePreviews(const Bank& bank, const std::string& dir) {
    struct Setting {
        const char* name;
        double start, density, time;
    };
    // Density 0.1 is the last point where the shaker and bright arpeggio curves are still zero,
    // and 5.0 is the top of the declared range. Time 0.5 falls within the 0.4 to 0.7 handover,
    // where lead and variation overlap.
    static const Setting settings[] = {
        {"music_title", 0.0, 0.1, 0.0},     {"music_title_later", 0.0, 0.1, 1.0}, {"music_round_start", 1.0, 0.2, 0.0},
        {"music_mid_round", 1.0, 0.8, 0.5}, {"music_late_round", 1.0, 1.2, 1.0},  {"music_late_sparse", 1.0, 0.3, 1.0},
        {"music_late_busy", 1.0, 1.7, 1.0}, {"music_busy", 1.0, 2.0, 0.3},        {"music_full", 1.0, 5.0, 1.0},
    };
    bool ok = true;
    for (const Setting& s : settings) {
        const Stereo mix = mixMusic(bank.music, s.start, s.density, s.time);
        std::printf("%-22s peak %6.2f dBFS  rms %6.2f dBFS", s.name, gainToDb(mix.peak()), gainToDb(mix.rms()));
        printLoudness(mix);
        std::printf("\n");
        // The write stands left of && so that it still runs after an earlier failure; one failed
        // file makes the final result false without stopping the rest.
        ok = writeWav(dir + "/" + s.name + ".wav", mix, 2) && ok;
    }
    // Layers are measured before their gain curves apply and at their own length: the one-bar
    // shaker shows 16 * 6400 = 102400 frames.
    for (const MusicLayer& l : bank.music.layers) {
        std::printf("layer %-16s peak %6.2f dBFS  rms %6.2f dBFS  %zu frames\n", l.name.c_str(),
                    gainToDb(l.audio.peak()), gainToDb(l.audio.rms()), l.audio.frames());
        ok = writeWav(dir + "/layer_" + l.name + ".wav", l.audio, 2) && ok;
    }
    for (const OneShot& o : bank.oneShots) {
        // Without a slash, rfind gives npos, and npos + 1 wraps to 0, keeping the whole path.
        // Effects sharing a last component would share a file name.
        const std::string name = o.path.substr(o.path.rfind('/') + 1);
        std::printf("effect %-14s peak %6.2f dBFS  rms %6.2f dBFS  %.3f s", name.c_str(), gainToDb(o.audio.peak()),
                    gainToDb(o.audio.rms()), static_cast<double>(o.audio.frames()) / kRate);
        printLoudness(o.audio);
        std::printf("\n");
        ok = writeWav(dir + "/fx_" + name + ".wav", o.audio) && ok;
    }
    return ok;
}

} // namespace soundgen
