// Converts a program record into the settings the engine plays from.
#pragma once

#include "engine/engine_settings.h"
#include "plugin/synth_program.h"

// Every sound setting of record into settings. A record of a loaded bank may hold any value:
// list indices are limited to the parameter table's lists on the way, since the voice and the
// units index tables with them; the record keeps them as they are.
void toEngineSettings(const SynthProgram& record, EngineSettings& settings);

// A loaded record may hold any float as a level or the pan; one that is not finite plays as 0
// (the record keeps its bytes), so it can never carry NaN or infinity into the output.
void silenceNonFiniteLevels(EngineSettings& settings);

// The program every record starts as: the default sound, named "TavornMicro #<number>".
void setDefaultProgram(SynthProgram& record, int32_t number);
