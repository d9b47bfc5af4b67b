// Names, unit labels and display texts of the 64 parameters. Each writes at most 8 characters,
// zero-padded, with the terminator at text[8]; indices outside 0..63 give "Unknown" as name and
// display and an empty label.
#pragma once

#include <cstdint>

#include "plugin/parameter_table.h"
#include "plugin/synth_program.h"

void writeParameterName(int32_t index, char* text);
void writeParameterLabel(int32_t index, char* text);
// The display text of the parameter's field in record.
void writeParameterDisplay(int32_t index, const SynthProgram& record, char* text);

// The name of a list value, or "" for a value outside the list.
const char* valueName(ValueList list, int32_t value);
