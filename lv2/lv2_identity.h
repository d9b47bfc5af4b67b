// What names the LV2 plug-in: its URIs, its port indices and its state keys. The control
// ports come first and carry the parameter indices 0..63, so a port index is a parameter index.
#pragma once

#include <cstdint>

#include "plugin/synth_program.h"

#define TAVORN_LV2_URI "urn:brumek:TavornMicro"

constexpr const char* kLv2PluginUri = TAVORN_LV2_URI;
constexpr const char* kLv2UiUri = TAVORN_LV2_URI "#ui";
// State keys: the bank (42496 bytes) and the current program number, as a project keeps them;
// a preset holds one program record (332 bytes) for the current program.
constexpr const char* kLv2BankKey = TAVORN_LV2_URI "#bank";
constexpr const char* kLv2ProgramNumberKey = TAVORN_LV2_URI "#programNumber";
constexpr const char* kLv2ProgramKey = TAVORN_LV2_URI "#program";

// Messages between the plug-in and its UI, atoms of these types: the UI asks for the current
// record (an empty atom, into the events port), the plug-in sends it (332 bytes, on notify).
constexpr const char* kLv2RecordRequest = TAVORN_LV2_URI "#recordRequest";
constexpr const char* kLv2RecordMessage = TAVORN_LV2_URI "#record";

constexpr uint32_t kLv2EventsPort = kNumParams; // atom sequence of MIDI events in
constexpr uint32_t kLv2LeftPort = kNumParams + 1;
constexpr uint32_t kLv2RightPort = kNumParams + 2;
constexpr uint32_t kLv2NotifyPort = kNumParams + 3; // atom sequence to the UI
constexpr uint32_t kLv2PortCount = kNumParams + 4;

constexpr int kLv2PresetNameChars = 24; // as many as a program name holds
