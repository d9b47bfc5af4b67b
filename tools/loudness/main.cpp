// tavorn-loudness: prints the integrated loudness and the sample peak of sound files.
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tools/loudness/loudness_meter.h"

// Measures each file named on the command line and prints its figures as one line. A
// std::runtime_error from one file goes to stderr and the loop moves on to the next. The exit
// status is 0, 2 without arguments, or 3.
int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs("usage: tavorn-loudness FILE...\n"
                   "Prints each file's integrated loudness (LUFS, gated, K-weighted) and its\n"
                   "sample peak (dBFS).\n",
                   argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        try {
            CLoudness loudness = measureSoundFile(argv[i]);
            std::printf("%7.2f LUFS  %7.2f dBFS peak  %s\n", loudness.integratedLufs,
                        loudness.samplePeakDbfs, argv[i]);
        } catch (const std::runtime_error& error) {
            std::fprintf(stderr, "tavorn-loudness: %s\n", error.what());
            // One failed file marks the whole run; later successes leave the 3 in place.
            status = 3;
        }
    }
    return status;
}
