// The engine renders runs of samples unit by unit where the voice allows it; every sample must
// be bit for bit the same whatever the longest run, down to one sample at a time. Each voice
// plays one phrase with events at many offsets (inside, at the edges of and beyond blocks), in
// replacing and accumulating blocks, at several longest runs.
#include "tests/engine/synth_harness.h"
#include "units/envelope.h"
#include "units/lfo.h"
#include "units/oscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

struct VoiceCase {
    const char* name;
    float sampleRate;
    void (*setUp)(CSynthHarness& s);
};

void setWaves(EngineSettings& l, int w0, int w1, int w2) {
    l.osc[0].wave = w0;
    l.osc[1].wave = w1;
    l.osc[2].wave = w2;
}

const VoiceCase kVoices[] = {
    {"DefaultProgram", 44100.0f, [](CSynthHarness&) {}},
    {"RingLoudPannedNoFilter", 48000.0f,
     [](CSynthHarness& s) {
         // Without a filter the mixer and the output stage take the run in one pass.
         setWaves(s.live(), COscillator::kPulse, COscillator::kSine, COscillator::kTri);
         s.live().ring[0] = true;
         s.live().ring[2] = true;
         s.live().osc[0].volume = 2.5f;
         s.live().osc[1].volume = -1.5f;
         s.live().panning = 0.7f;
         s.live().volume = 0.8f;
     }},
    {"GlideArpeggioNoFilter", 44100.0f,
     [](CSynthHarness& s) {
         // Glide and arpeggio steps end or split the long runs a voice without a filter takes.
         s.live().glideMode = true;
         s.live().glideSpeed = 0.05f;
         s.announce(SettingsChange::kGlideTime);
         s.live().arpMode = 3;
         s.live().arpSpeed = 5;
         s.announce(SettingsChange::kArpStepLength);
     }},
    {"SawPulseTriRingMoog", 44100.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().osc[1].pulseWidth = 9000;
         s.live().ring[1] = true;
         s.live().ring[2] = true;
         s.live().filterType = 2;
         s.setPlayingCutoff(3000.0f);
         s.live().resonance = 0.7f;
     }},
    {"PulseSineTriDirtyNotch", 44100.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kPulse, COscillator::kSine, COscillator::kTri);
         s.live().osc[0].pulseWidth = 20000;
         s.live().ring[0] = true;
         s.live().filterType = 1;
         s.live().filterMode = 3;
         s.announce(SettingsChange::kFilterMode);
         s.setPlayingCutoff(3000.0f);
         s.live().resonance = 0.8f;
         s.live().panning = 0.7f;
     }},
    {"SawTriPulse8580Band", 48000.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kSaw, COscillator::kTri, COscillator::kPulse);
         s.live().osc[2].coarse = -12;
         s.live().filterType = 6;
         s.live().filterMode = 1;
         s.announce(SettingsChange::kFilterMode);
         s.setPlayingCutoff(1500.0f);
         s.live().resonance = 0.9f;
     }},
    {"SineNoiseArpeggioDirty", 44100.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kSine, COscillator::kNoise, COscillator::kSaw);
         s.live().arpMode = 5;
         s.live().arpSpeed = 7;
         s.announce(SettingsChange::kArpStepLength);
         s.live().filterType = 1;
         s.setPlayingCutoff(5000.0f);
     }},
    {"NoiseSawCh12dbBand", 44100.0f,
     [](CSynthHarness& s) {
         // Noise held over steady runs past the filter updates, in the one loop's lanes.
         setWaves(s.live(), COscillator::kNoise, COscillator::kSaw, COscillator::kNoise);
         s.live().osc[2].coarse = 24;
         s.live().filterType = 4;
         s.live().filterMode = 1;
         s.announce(SettingsChange::kFilterMode);
         s.setPlayingCutoff(1200.0f);
         s.live().resonance = 0.7f;
     }},
    {"GlideMoog2Band", 44100.0f,
     [](CSynthHarness& s) {
         s.live().glideMode = true;
         s.live().glideSpeed = 0.02f;
         s.announce(SettingsChange::kGlideTime);
         s.live().filterType = 3;
         s.live().filterMode = 1;
         s.announce(SettingsChange::kFilterMode);
         s.setPlayingCutoff(2000.0f);
     }},
    {"ModulationCh12dbHigh", 44100.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kPulse, COscillator::kTri, COscillator::kSine);
         s.live().filterType = 4;
         s.live().filterMode = 2;
         s.announce(SettingsChange::kFilterMode);
         s.live().mod[0] = {4, 11, 30.0f, 10.0f}; // LFO -> PW 1
         s.live().mod[1] = {3, 2, -50.0f, 50.0f}; // MEnv -> Cutoff
         s.live().mod[2] = {1, 0, 10.0f, 10.0f};  // Vel. -> Volume
     }},
    {"FilterCoefficientModulationX0x", 44100.0f,
     [](CSynthHarness& s) {
         // Slots that act only on the coefficients: their sources still move every sample.
         s.live().filterType = 5;
         s.live().mod[0] = {3, 2, 80.0f, 40.0f};  // MEnv -> Cutoff
         s.live().mod[1] = {4, 3, 50.0f, 20.0f};  // LFO -> Q
         s.live().mod[2] = {2, 15, 90.0f, 10.0f}; // Ctrl 1 -> F.Param.
         s.live().mod[3] = {1, 2, -30.0f, 30.0f}; // Vel. -> Cutoff
         s.live().lfoSpeed = 7.0f;
         s.live().lfoWave = 4;
     }},
    {"FilterCoefficientModulationBw24db", 48000.0f,
     [](CSynthHarness& s) {
         // The same in the filter's passes: each update's cutoff and Q from its own sample.
         s.live().filterType = 7;
         s.live().mod[0] = {4, 3, 70.0f, 30.0f};  // LFO -> Q
         s.live().mod[1] = {3, 2, -60.0f, 40.0f}; // MEnv -> Cutoff
         s.live().lfoSpeed = 5.0f;
     }},
    {"FilterCoefficientModulationMoog2", 44100.0f,
     [](CSynthHarness& s) {
         // The same in the one-pass loop, with the filter parameter from controller 1.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().filterType = 3;
         s.live().mod[0] = {4, 2, 70.0f, 40.0f};  // LFO -> Cutoff
         s.live().mod[1] = {3, 3, 60.0f, 30.0f};  // MEnv -> Q
         s.live().mod[2] = {2, 15, 80.0f, 20.0f}; // Ctrl 1 -> F.Param.
         s.live().lfoSpeed = 5.0f;
     }},
    {"LevelModulationSteadyOscillatorsMoog", 44100.0f,
     [](CSynthHarness& s) {
         // Slots that move levels only: the oscillators render whole runs under them.
         setWaves(s.live(), COscillator::kPulse, COscillator::kNoise, COscillator::kSaw);
         s.live().filterType = 2;
         s.live().resonance = 0.6f;
         s.live().mod[0] = {4, 0, 60.0f, 30.0f};  // LFO -> Volume
         s.live().mod[1] = {3, 6, -70.0f, 50.0f}; // MEnv -> Vol 2
         s.live().mod[2] = {1, 1, 40.0f, 20.0f};  // Vel. -> Pan.
         s.live().mod[3] = {2, 14, 90.0f, 30.0f}; // Ctrl 1 -> L1Spd.
         s.live().lfoSpeed = 9.0f;
     }},
    {"HeldSourcesOnEveryKindOfDestinationMoog", 44100.0f,
     [](CSynthHarness& s) {
         // Once the velocity and controller ramps rest and the modulation envelope sustains,
         // their slots give every sample one value: the runs are steady, past the updates.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().filterType = 2;
         s.live().resonance = 0.4f;
         s.live().modEnvelope = {0.01f, 0.0f, 0.02f, 0.6f, 0.05f};
         s.live().mod[0] = {1, 8, 30.0f, 2.0f};   // Vel. -> Pitch 1
         s.live().mod[1] = {2, 12, 50.0f, 10.0f}; // Ctrl 1 -> PW 2
         s.live().mod[2] = {3, 0, -50.0f, 10.0f}; // MEnv -> Volume
         s.live().mod[3] = {1, 14, 40.0f, 10.0f}; // Vel. -> L1Spd.
     }},
    {"HeldSourcesOnLevelsAndPitchNoFilter", 48000.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kPulse, COscillator::kSaw, COscillator::kSine);
         s.live().modEnvelope = {0.0f, 0.01f, 0.03f, 0.3f, 0.0f};
         s.live().mod[0] = {1, 1, 40.0f, 10.0f};  // Vel. -> Pan.
         s.live().mod[1] = {2, 5, -60.0f, 10.0f}; // Ctrl 1 -> Vol 1
         s.live().mod[2] = {3, 4, 100.0f, 3.0f};  // MEnv -> Pitch
         s.live().mod[3] = {4, 2, 50.0f, 20.0f};  // LFO -> Cutoff, moving: no filter reads it
     }},
    {"LfoSpeedFromTheLfoWithPitchAndWidth", 44100.0f,
     [](CSynthHarness& s) {
         // The LFO's speed follows its own output; the other slots take the run's arrays.
         setWaves(s.live(), COscillator::kPulse, COscillator::kSaw, COscillator::kPulse);
         s.live().filterType = 3;
         s.live().mod[0] = {4, 14, 20.0f, 10.0f}; // LFO -> L1Spd.
         s.live().mod[1] = {4, 4, 40.0f, 3.0f};   // LFO -> Pitch
         s.live().mod[2] = {5, 14, -30.0f, 3.0f}; // MEnv x LFO -> L1Spd.
         s.live().mod[3] = {3, 11, 50.0f, 20.0f}; // MEnv -> PW 1
         s.live().lfoSpeed = 300.0f;              // stays above the floor: 10 to 590 Hz
         s.live().lfoWave = 2;
     }},
    {"SeldomMovingPitchAndWidthMoog", 44100.0f,
     [](CSynthHarness& s) {
         // Rounded steps that move every few dozen samples: the oscillators hold their pitch
         // and width over stretches of a run.
         setWaves(s.live(), COscillator::kPulse, COscillator::kSaw, COscillator::kTri);
         s.live().osc[1].fine = 8;
         s.live().ring[0] = true;
         s.live().filterType = 2;
         s.live().resonance = 0.6f;
         s.live().mod[0] = {4, 4, 12.0f, 1.0f};  // LFO -> Pitch
         s.live().mod[1] = {3, 11, 10.0f, 2.0f}; // MEnv -> PW 1
         s.live().mod[2] = {4, 9, -30.0f, 1.0f}; // LFO -> Pitch 2
         s.live().lfoSpeed = 5.5f;
     }},
    {"SeldomMovingPitchHighNotes8580At8kHz", 8000.0f,
     [](CSynthHarness& s) {
         // Stretches at high pitches whose steps are more than a period per sample.
         setWaves(s.live(), COscillator::kSaw, COscillator::kSine, COscillator::kPulse);
         s.live().coarse = 24;
         s.live().filterType = 6;
         s.live().mod[0] = {4, 4, 20.0f, 1.0f}; // LFO -> Pitch
         s.live().lfoSpeed = 3.0f;
     }},
    {"MovingWidthsHeldPitchesMoog2", 44100.0f,
     [](CSynthHarness& s) {
         // Widths that move every sample at held pitches: the pulses' lanes take each sample's
         // width in the filter's loop; a saw's width slot changes none of its samples.
         setWaves(s.live(), COscillator::kPulse, COscillator::kPulse, COscillator::kSaw);
         s.live().osc[1].fine = 6;
         s.live().osc[2].volume = 0.0f;
         s.live().filterType = 3;
         s.live().mod[0] = {4, 11, 100.0f, 30.0f};  // LFO -> PW 1
         s.live().mod[1] = {4, 12, -100.0f, 30.0f}; // LFO -> PW 2
         s.live().mod[2] = {3, 13, 100.0f, 60.0f};  // MEnv -> PW 3
         s.live().lfoSpeed = 3.0f;
     }},
    {"MovingWidthsOfASyncedPairMoog", 44100.0f,
     [](CSynthHarness& s) {
         // A pulse follower and its pulse master, both at moving widths: the stretches split at
         // the restarts.
         setWaves(s.live(), COscillator::kPulse, COscillator::kPulse, COscillator::kTri);
         s.live().sync[1] = true;
         s.live().osc[1].coarse = 7;
         s.live().filterType = 2;
         s.live().mod[0] = {4, 11, 100.0f, 30.0f};  // LFO -> PW 1
         s.live().mod[1] = {4, 12, -100.0f, 40.0f}; // LFO -> PW 2
         s.live().lfoSpeed = 4.0f;
     }},
    {"MovingWidthsSeldomMovingPitchDirty", 44100.0f,
     [](CSynthHarness& s) {
         // Stretches of held pitch, each with widths that move every sample.
         setWaves(s.live(), COscillator::kPulse, COscillator::kTri, COscillator::kPulse);
         s.live().osc[2].coarse = 12;
         s.live().filterType = 1;
         s.live().mod[0] = {4, 4, 12.0f, 1.0f};     // LFO -> Pitch
         s.live().mod[1] = {4, 11, 100.0f, 35.0f};  // LFO -> PW 1
         s.live().mod[2] = {5, 13, -100.0f, 35.0f}; // MEnv x LFO -> PW 3
         s.live().lfoSpeed = 5.5f;
     }},
    {"MovingWidthsHighNotesCh12dbAt8kHz", 8000.0f,
     [](CSynthHarness& s) {
         // Held pitches whose steps are more than a period per sample, widths moving.
         setWaves(s.live(), COscillator::kPulse, COscillator::kPulse, COscillator::kSine);
         s.live().coarse = 24;
         s.live().filterType = 4;
         s.live().mod[0] = {4, 11, 100.0f, 35.0f}; // LFO -> PW 1
         s.live().mod[1] = {4, 12, -80.0f, 35.0f}; // LFO -> PW 2
         s.live().lfoSpeed = 0.7f;
     }},
    {"StepsBeyond32BitsMoog", 44100.0f,
     [](CSynthHarness& s) {
         // Each step saturates at the 32-bit limit; their sums do not fit in 32 bits.
         s.live().filterType = 2;
         s.live().mod[0] = {4, 4, 1e5f, 1e5f};   // LFO -> Pitch
         s.live().mod[1] = {3, 8, 1e5f, 1e5f};   // MEnv -> Pitch 1
         s.live().mod[2] = {1, 12, -1e5f, 1e5f}; // Vel. -> PW 2
         s.live().mod[3] = {5, 12, -1e5f, 1e5f}; // MEnv x LFO -> PW 2
         s.live().lfoSpeed = 3.0f;
     }},
    {"PulseWidthBaseBeyond30Bits", 44100.0f,
     [](CSynthHarness& s) {
         // A width base from outside the range: base plus steps does not fit in 32 bits.
         setWaves(s.live(), COscillator::kPulse, COscillator::kPulse, COscillator::kPulse);
         s.live().osc[1].pulseWidth = INT32_MAX;
         s.live().osc[2].pulseWidth = INT32_MIN;
         s.live().mod[0] = {4, 12, 50.0f, 10.0f};  // LFO -> PW 2
         s.live().mod[1] = {4, 13, -50.0f, 10.0f}; // LFO -> PW 3
         s.live().lfoSpeed = 5.0f;
     }},
    {"GlidingNoiseFollowerMoog", 44100.0f,
     [](CSynthHarness& s) {
         // A noise follower an octave above its master, both gliding under a slow pitch slot:
         // held stretches split where glide or the slot moves a pitch and where the noise
         // restarts; between restarts its register clocks at its own wraps.
         setWaves(s.live(), COscillator::kPulse, COscillator::kSaw, COscillator::kNoise);
         s.live().sync[2] = true;
         s.live().osc[2].coarse = 12;
         s.live().ring[0] = true;
         s.live().glideMode = true;
         s.live().glideSpeed = 0.2f;
         s.announce(SettingsChange::kGlideTime);
         s.live().filterType = 2;
         s.live().resonance = 0.6f;
         s.live().mod[0] = {4, 4, 12.0f, 1.0f};   // LFO -> Pitch
         s.live().mod[1] = {1, 11, 30.0f, 10.0f}; // Vel. -> PW 1
         s.live().lfoSpeed = 3.0f;
     }},
    {"MovingLevelsSeldomMovingPitchMoog2", 48000.0f,
     [](CSynthHarness& s) {
         // Levels that move every sample in held stretches: the one loop reads each sample's
         // volumes and panning, the last group's past a stretch from its tail.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().ring[1] = true;
         s.live().filterType = 3;
         s.live().mod[0] = {4, 4, 12.0f, 1.0f};   // LFO -> Pitch
         s.live().mod[1] = {5, 6, 90.0f, 40.0f};  // MEnv x LFO -> Vol 2
         s.live().mod[2] = {4, 1, -60.0f, 30.0f}; // LFO -> Pan.
         s.live().mod[3] = {3, 0, 50.0f, 20.0f};  // MEnv -> Volume
         s.live().lfoSpeed = 4.5f;
     }},
    {"SyncX0x", 44100.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kSaw, COscillator::kSaw, COscillator::kPulse);
         s.live().sync[1] = true;
         s.live().osc[1].coarse = 7;
         s.live().filterType = 5;
         s.live().filterParam = 0.4f;
         s.live().resonance = 0.5f;
     }},
    {"SyncHeldPitchesMoogWithManyRestarts", 44100.0f,
     [](CSynthHarness& s) {
         // Steady runs past the updates, split where the follower restarts (a high master:
         // several restarts a run), each stretch with the updates that fall in it.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().sync[1] = true;
         s.live().osc[0].coarse = 24;
         s.live().osc[1].coarse = 31;
         s.live().filterType = 2;
         s.live().resonance = 0.5f;
         s.live().modEnvelope = {0.0f, 0.0f, 0.01f, 0.5f, 0.0f};
         s.live().mod[0] = {3, 9, 40.0f, 2.0f};  // MEnv -> Pitch 2, held once it sustains
         s.live().mod[1] = {4, 2, 60.0f, 30.0f}; // LFO -> Cutoff: every update its own
         s.live().lfoSpeed = 6.0f;
     }},
    {"SyncHeldPitchesBw24dbFollowerFirst", 44100.0f,
     [](CSynthHarness& s) {
         // The filter's passes: the follower renders before its master in each sample.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().sync[0] = true;
         s.live().osc[0].coarse = 12;
         s.live().osc[2].coarse = -5;
         s.live().filterType = 7;
         s.live().resonance = 0.6f;
     }},
    {"SyncHeldPitchesNoFilter", 48000.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kTri, COscillator::kSaw, COscillator::kPulse);
         s.live().sync[2] = true;
         s.live().osc[1].coarse = 20;
         s.live().osc[2].coarse = 27;
         s.live().panning = 0.3f;
     }},
    {"SyncWithASeldomMovingPitchMoog2", 44100.0f,
     [](CSynthHarness& s) {
         // The follower and its master hold their pitches: the held stretches split where the
         // follower restarts; the slot moves the third oscillator every few dozen samples.
         setWaves(s.live(), COscillator::kTri, COscillator::kSaw, COscillator::kPulse);
         s.live().sync[0] = true;
         s.live().osc[0].coarse = 12;
         s.live().osc[1].coarse = 7;
         s.live().filterType = 3;
         s.live().resonance = 0.5f;
         s.live().mod[0] = {4, 9, 30.0f, 1.0f}; // LFO -> Pitch 2
         s.live().lfoSpeed = 4.0f;
     }},
    {"SyncInTheSameSampleMoog", 48000.0f,
     [](CSynthHarness& s) {
         // The second follows the first, which renders before it in each sample.
         setWaves(s.live(), COscillator::kSaw, COscillator::kSine, COscillator::kSaw);
         s.live().sync[1] = true;
         s.live().osc[1].coarse = 19;
         s.live().filterType = 2;
         s.live().mod[0] = {3, 3, 40.0f, 5.0f};  // MEnv -> Q
         s.live().mod[1] = {1, 10, 50.0f, 2.0f}; // Vel. -> Pitch 3
     }},
    {"SyncHighNotes8580At8kHz", 8000.0f,
     [](CSynthHarness& s) {
         // Steps of a period or more: held stretches with a follower sample by sample.
         setWaves(s.live(), COscillator::kSaw, COscillator::kTri, COscillator::kPulse);
         s.live().sync[0] = true;
         s.live().coarse = 30;
         s.live().filterType = 6;
         s.live().mod[0] = {4, 9, 20.0f, 1.0f}; // LFO -> Pitch 2
         s.live().lfoSpeed = 3.0f;
     }},
    {"SteadyX0xRingPanned", 48000.0f,
     [](CSynthHarness& s) {
         // Steady runs go on past the filter updates, taking the cutoff ramp's value at each.
         setWaves(s.live(), COscillator::kTri, COscillator::kPulse, COscillator::kSine);
         s.live().ring[1] = true;
         s.live().filterType = 5;
         s.live().filterParam = -0.3f;
         s.live().resonance = 0.9f;
         s.live().panning = 0.3f;
     }},
    {"UnheardOscillatorsNoFilter", 44100.0f,
     [](CSynthHarness& s) {
         // Oscillator 1 at volume 0 moves on without its samples; oscillator 3, at volume 0 too,
         // is heard through oscillator 2's ring.
         setWaves(s.live(), COscillator::kPulse, COscillator::kSaw, COscillator::kTri);
         s.live().osc[0].volume = 0.0f;
         s.live().osc[2].volume = 0.0f;
         s.live().ring[1] = true;
         s.live().panning = 0.6f;
     }},
    {"SteadyCh12dbBand", 44100.0f,
     [](CSynthHarness& s) {
         setWaves(s.live(), COscillator::kSaw, COscillator::kSine, COscillator::kPulse);
         s.live().filterType = 4;
         s.live().filterMode = 1;
         s.announce(SettingsChange::kFilterMode);
         s.setPlayingCutoff(1200.0f);
         s.live().resonance = 0.6f;
     }},
    {"SteadyBw24dbNoiseRing", 44100.0f,
     [](CSynthHarness& s) {
         // A ring-modulated Bw24db run takes the filter's passes, here over a noise oscillator.
         setWaves(s.live(), COscillator::kPulse, COscillator::kNoise, COscillator::kSaw);
         s.live().ring[0] = true;
         s.live().filterType = 7;
         s.setPlayingCutoff(2500.0f);
         s.live().resonance = 0.8f;
     }},
    {"HighNotes8580At8kHz", 8000.0f,
     [](CSynthHarness& s) {
         // At this rate high pitches step more than a period per sample.
         setWaves(s.live(), COscillator::kTri, COscillator::kSaw, COscillator::kNoise);
         s.live().coarse = 24;
         s.live().filterType = 6;
         s.live().filterMode = 3;
         s.announce(SettingsChange::kFilterMode);
     }},
    {"SilentRingModulatorMoog2", 44100.0f,
     [](CSynthHarness& s) {
         // Oscillator 1 at volume 0 still modulates oscillator 0 through the ring; oscillator 2
         // at volume 0 is heard by nobody. Both stay silent under a slow pitch slot too.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().ring[0] = true;
         s.live().osc[1].volume = 0.0f;
         s.live().osc[2].volume = 0.0f;
         s.live().filterType = 3;
         s.live().mod[0] = {4, 4, 10.0f, 1.0f}; // LFO -> Pitch
         s.live().lfoSpeed = 2.0f;
     }},
    {"SlotLiftsAnOscillatorSetSilentMoog", 44100.0f,
     [](CSynthHarness& s) {
         // Oscillator 1's setting is volume 0, but a slot lifts it: it must be heard.
         setWaves(s.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
         s.live().osc[1].volume = 0.0f;
         s.live().filterType = 2;
         s.live().resonance = 0.4f;
         s.live().mod[0] = {4, 11, 60.0f, 20.0f}; // LFO -> PW 1
         s.live().mod[1] = {4, 6, 90.0f, 40.0f};  // LFO -> Vol 2
         s.live().lfoSpeed = 3.0f;
     }},
    {"FastPitchAndWidthLfoMoog", 48000.0f,
     [](CSynthHarness& s) {
         // Pitches that change every few samples: a run past the filter updates keeps its
         // arrays, taking each update between its parts.
         setWaves(s.live(), COscillator::kPulse, COscillator::kSaw, COscillator::kSine);
         s.live().filterType = 2;
         s.live().resonance = 0.6f;
         s.live().mod[0] = {4, 4, 100.0f, 10.0f};  // LFO -> Pitch
         s.live().mod[1] = {4, 11, -60.0f, 20.0f}; // LFO -> PW 1
         s.live().lfoSpeed = 25.0f;
     }},
    {"OneSampleArpeggioFastLfoBw24db", 44100.0f,
     [](CSynthHarness& s) {
         s.live().arpMode = 2;
         s.live().arpSpeed = 0;
         s.announce(SettingsChange::kArpStepLength);
         s.live().lfoSpeed = 60000.0f; // more than a period per sample
         s.live().lfoWave = 4;
         s.live().filterType = 7;
         s.live().panning = 0.2f;
         for (OscillatorSettings& osc : s.live().osc)
             osc.volume = 3.0f;
     }},
};

// Plays the phrase, no run longer than longestRun; returns both channels of every block, one
// after the other.
std::vector<float> playPhrase(const VoiceCase& voice, int longestRun) {
    CSynthHarness h;
    h.engine().setLongestRun(longestRun);
    h->setSampleRate(voice.sampleRate);
    voice.setUp(h);
    h.announce(SettingsChange::kEnvelopeTimes);
    h->resume();
    std::vector<float> all;
    auto block = [&](int32_t frames, bool replacing) {
        h.sendEvents();
        std::vector<float> left(static_cast<size_t>(frames), 0.25f);
        std::vector<float> right(static_cast<size_t>(frames), -0.5f);
        float* outputs[2] = {left.data(), right.data()};
        h.renderInto(outputs, frames, replacing);
        all.insert(all.end(), left.begin(), left.end());
        all.insert(all.end(), right.begin(), right.end());
    };

    h.noteOn(0, 48, 110);
    h.controller(77, 1, 120);
    block(300, true);
    h.noteOn(5, 60, 60);
    h.controller(50, 75, 20); // cutoff ramp
    block(129, true);
    block(1, true);
    h.noteOff(333, 60);
    h.noteOn(334, 36, 127);
    h.controller(400, 7, 90);
    block(700, false);
    h.controller(10, 76, 100);
    h.controller(3, 1, 0); // out of order: acts right after the one before it
    h.noteOn(70, 50);      // beyond the block: acts at its end
    block(64, true);
    h.noteOff(100, 50);
    block(2000, true);
    h.controller(250, 123, 0); // all notes off
    h.noteOn(400, 100, 90);
    block(500, true);
    h.controller(0, 65, 0);
    block(256, true);
    // An LFO slot from here on lets any LFO state the runs skipped through show in the samples.
    h.live().mod[3] = {4, 4, 100.0f, 10.0f};
    block(300, true);
    h.live().mod[3] = {};
    // Noise from here on reads the registers that the other waves clocked at every wrap; sync
    // of oscillator 0 reads the last wrap of oscillator 2.
    setWaves(h.live(), COscillator::kSaw, COscillator::kNoise, COscillator::kNoise);
    h.live().sync[0] = true;
    h.noteOn(0, 30, 50);
    block(3000, true);
    return all;
}

class RunRendering : public ::testing::TestWithParam<VoiceCase> {};

// Index of the first sample whose bits differ, or the size when none does.
size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
            return k;
    return a.size();
}

// play(longestRun) at each longest run gives the bits it gives one sample at a time.
template <typename Play>
void expectTheSamplesOfOneAtATime(Play play, std::initializer_list<int> longestRuns) {
    const std::vector<float> reference = play(1);
    for (int longestRun : longestRuns) {
        const std::vector<float> runs = play(longestRun);
        ASSERT_EQ(runs.size(), reference.size());
        const size_t at = firstDifference(runs, reference);
        EXPECT_EQ(at, runs.size()) << "longest run " << longestRun << ": " << runs[at]
                                   << ", one at a time " << reference[at];
    }
}

TEST_P(RunRendering, EveryLongestRunGivesTheSamplesOfOneSampleAtATime) {
    expectTheSamplesOfOneAtATime([](int longestRun) { return playPhrase(GetParam(), longestRun); },
                                 {CVoice::kLongestRun, 2, 3, 4, 5, 7, 16, 33});
}

INSTANTIATE_TEST_SUITE_P(Voices, RunRendering, ::testing::ValuesIn(kVoices),
                         [](const auto& info) { return std::string(info.param.name); });

// A steady Bw24db voice at full resonance whose oscillators turn loud mid-note: its output
// passes the bound inside a run whose updates kept the coefficients at the run's start, and from
// there on every update carries the ringing, so the one-pass loop renders that run again without
// running past them.
std::vector<float> playLimitedMidRun(int longestRun) {
    CSynthHarness h;
    h.engine().setLongestRun(longestRun);
    h->setSampleRate(44100.0f);
    h.live().filterType = 7;
    h.setPlayingCutoff(400.0f);
    h.live().resonance = 1.0f;
    for (OscillatorSettings& osc : h.live().osc)
        osc.volume = 0.001f;
    h.announce(SettingsChange::kEnvelopeTimes);
    h->resume();
    std::vector<float> all;
    auto block = [&](int32_t frames) {
        h.sendEvents();
        std::vector<float> left(static_cast<size_t>(frames));
        std::vector<float> right(static_cast<size_t>(frames));
        float* outputs[2] = {left.data(), right.data()};
        h.renderInto(outputs, frames, true);
        all.insert(all.end(), left.begin(), left.end());
        all.insert(all.end(), right.begin(), right.end());
    };
    h.noteOn(0, 45, 100);
    block(3000);
    for (OscillatorSettings& osc : h.live().osc)
        osc.volume = 3.0f;
    for (int i = 0; i < 8; ++i)
        block(512);
    return all;
}

TEST(RunRenderingLimit, ARunRenderedAgainAfterItsOutputPassedTheBoundGivesTheSamplesOfOneAtATime) {
    expectTheSamplesOfOneAtATime(playLimitedMidRun, {CVoice::kLongestRun, 7});
}

// Without a slot nothing reads the modulation envelope or the LFO, so the runs move them on
// unseen; a slot switched on later hears where they stand. Each case plays unmodulated through
// stage changes of the modulation envelope (and LFO wraps), then switches one slot on mid-note.
struct LateSlotCase {
    const char* name;
    ModulationSlot slot;
    int32_t lfoWave;
    int32_t releaseAt; // note-off before the switch, or -1
    int32_t switchAt;  // sample at which the slot comes on
};

const LateSlotCase kLateSlots[] = {
    {"ModEnvelopeToPitchInAttack", {3, 4, 100.0f, 30.0f}, 3, -1, 1501},
    {"ModEnvelopeToVolumeInDecay", {3, 0, -80.0f, 10.0f}, 3, -1, 3977},
    {"ModEnvelopeToPitch1InSustain", {3, 8, 60.0f, 20.0f}, 3, -1, 9111},
    {"ModEnvelopeToVolumeInRelease", {3, 0, 90.0f, 10.0f}, 3, 7000, 8123},
    {"LfoToPitchAfterWraps", {4, 4, 100.0f, 10.0f}, 3, -1, 6007},
    {"NoiseLfoToVolumeAfterWraps", {4, 0, 70.0f, 10.0f}, 4, -1, 5003},
    {"LfoTimesEnvelopeToPitchInDecay", {5, 4, 100.0f, 20.0f}, 0, -1, 4100},
    {"LfoTimesEnvelopeToPulseWidthInRelease", {5, 11, 50.0f, 10.0f}, 1, 6500, 7777},
};

// The samples from the switch on (both channels, block after block), no run longer than
// longestRun.
std::vector<float> playLateSlot(const LateSlotCase& c, int longestRun) {
    constexpr int32_t kBlock = 500;
    constexpr int32_t kAfterSwitch = 3000;
    CSynthHarness h;
    h.engine().setLongestRun(longestRun);
    h->setSampleRate(44100.0f);
    setWaves(h.live(), COscillator::kSaw, COscillator::kPulse, COscillator::kTri);
    h.live().filterType = 2;
    h.live().modEnvelope = {0.05f, 0.01f, 0.1f, 0.3f, 0.2f};
    h.live().ampEnvelope.release = 1.0f;
    h.live().lfoSpeed = 37.0f;
    h.live().lfoWave = c.lfoWave;
    h.announce(SettingsChange::kEnvelopeTimes);
    h.announce(SettingsChange::kLfoSpeed);
    h.announce(SettingsChange::kLfoWave);
    h->resume();
    h.noteOn(0, 48, 100);
    std::vector<float> after;
    int32_t done = 0;
    auto block = [&](int32_t frames, bool keep) {
        if (c.releaseAt >= done && c.releaseAt < done + frames)
            h.noteOff(c.releaseAt - done, 48);
        h.render(frames);
        done += frames;
        if (keep) {
            after.insert(after.end(), h.left.begin(), h.left.end());
            after.insert(after.end(), h.right.begin(), h.right.end());
        }
    };
    while (done < c.switchAt)
        block(std::min(kBlock, c.switchAt - done), false);
    h.live().mod[0] = c.slot;
    while (done < c.switchAt + kAfterSwitch)
        block(kBlock, true);
    return after;
}

class LateSlot : public ::testing::TestWithParam<LateSlotCase> {};

TEST_P(LateSlot, HearsTheSourcesTheUnmodulatedRunsMovedOn) {
    expectTheSamplesOfOneAtATime(
        [](int longestRun) { return playLateSlot(GetParam(), longestRun); },
        {CVoice::kLongestRun, 2, 3, 7, 33, 64});
}

INSTANTIATE_TEST_SUITE_P(Slots, LateSlot, ::testing::ValuesIn(kLateSlots),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
