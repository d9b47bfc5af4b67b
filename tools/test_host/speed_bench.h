// Whole-binary benchmarks: the cost of rendering and of starting instances, measured through
// the VST 2.4 interface as a host sees it. Figures only; nothing here passes or fails.
#pragma once

#include "tools/host_common/plugin_library.h"

#include <string>

struct CSpeedBenchOptions {
    int rounds = 41;         // timed rounds per scenario; the median is printed
    int blocksPerRound = 16; // blocks of 512 frames in one round
    std::string bankPath;    // a .fxb bank whose first programs are the factory programs
    int factoryPrograms = 0; // how many programs of the bank to measure
    std::string only;        // when set, only the scenarios whose name contains it
    bool quick = false;      // one short round per scenario: shows that every scenario runs
};

// Renders each scenario of TavornMicro (default program, each filter type, the heavy setting,
// the factory programs, a release tail, an idle voice) in rounds alternating with the peer
// holding one note, and prints per scenario the median ns per frame and the median ratio of
// paired rounds. A twin (another build of TavornMicro) plays each scenario in the peer's place,
// for an A/B of two builds in one process. Without either the ratio column is left out. Returns
// the exit code.
int runRenderBench(const CPluginLibrary& plugin, const CPluginLibrary* peer,
                   const CPluginLibrary* twin, const CSpeedBenchOptions& options);

// In a fresh process: the time from calling the entry point to the end of the first block for a
// first and a second instance at sampleRate, and the heap bytes one more started instance takes
// (averaged over several). Prints one line. Returns the exit code.
int runStartupBench(const CPluginLibrary& plugin, float sampleRate);
