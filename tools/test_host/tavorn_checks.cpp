#include "tools/test_host/tavorn_checks.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/signal_analysis.h"

namespace {

constexpr VstInt32 kExpectedFlags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
constexpr float kRate = 44100.0f;
constexpr VstInt32 kBlock = 512;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::unique_ptr<CPluginInstance> startInstance(const CPluginLibrary& library, CHostCallback& host,
                                               float rate = kRate) {
    auto instance = CPluginInstance::create(library, host);
    if (instance)
        instance->start(rate, kBlock);
    return instance;
}

void checkEntryPoint(const CPluginLibrary& library, CCheckReport& report) {
    report.check(library.symbol("VSTPluginMain") != nullptr &&
                     library.symbol("VSTPluginMain") == library.symbol("main"),
                 "VSTPluginMain and main are exported at the same address");

    CHostCallback oldHost;
    oldHost.versionAnswer = 0;
    auto none = CPluginInstance::create(library, oldHost);
    report.check(!none, "a host answering version 0 gets no plug-in");
}

void checkRecord(CPluginInstance& plugin, bool expectEditor, CCheckReport& report) {
    const AEffect* e = plugin.effect();
    VstInt32 flags = kExpectedFlags | (expectEditor ? effFlagsHasEditor : 0);
    report.check(e->magic == kEffectMagic, "record magic is VstP");
    report.check(e->numPrograms == 128 && e->numParams == 64, "128 programs, 64 parameters");
    report.check(e->numInputs == 0 && e->numOutputs == 2, "0 inputs, 2 outputs");
    report.check(e->flags == flags, "flags are exactly the expected set",
                 "got " + std::to_string(e->flags) + ", want " + std::to_string(flags));
    report.check(e->uniqueID == vstFourCharCode('Q', 'x', 'M', 'b'), "unique id is QxMb");
    report.check(e->version == 1, "record version is 1");
    report.check(e->initialDelay == 0 && e->ioRatio == 1.0f, "no latency, I/O ratio 1");
    report.check(e->processReplacing && e->process && e->setParameter && e->getParameter,
                 "entry points are set");
}

void checkIdentity(CPluginInstance& plugin, CCheckReport& report) {
    struct TextCase {
        VstInt32 opcode;
        const char* expected;
    };
    const TextCase texts[] = {{effGetEffectName, "TavornMicro"},
                              {effGetVendorString, "Brumek Software"},
                              {effGetProductString, "TavornMicro"}};
    for (const TextCase& c : texts) {
        std::string got = plugin.text(c.opcode);
        report.check(got == c.expected,
                     "text opcode " + std::to_string(c.opcode) + " is " + quoted(c.expected),
                     "got " + quoted(got));
    }
    struct AnswerCase {
        VstInt32 opcode;
        VstIntPtr expected;
        const char* name;
    };
    const AnswerCase answers[] = {
        {effGetVendorVersion, 1000, "vendor version 1000"},
        {effGetVstVersion, 2400, "VST version 2400"},
        {effGetPlugCategory, kPlugCategSynth, "category synth"},
        {effGetNumMidiInputChannels, 1, "one MIDI input channel"},
        {effGetNumMidiOutputChannels, 0, "no MIDI output channel"},
        {effGetNumProgramCategories, 1, "one program category"},
        {effGetTailSize, 0, "default tail size"},
    };
    for (const AnswerCase& c : answers) {
        VstIntPtr got = plugin.dispatch(c.opcode);
        report.check(got == c.expected, c.name, "got " + std::to_string((long long)got));
    }
    struct CanDoCase {
        const char* text;
        VstIntPtr expected;
    };
    const CanDoCase canDos[] = {{"receiveVstEvents", 1},  {"receiveVstMidiEvent", 1},
                                {"receiveVstEvent", -1},  {"", -1},
                                {"sendVstMidiEvent", -1}, {"receiveVstEventsX", -1}};
    for (const CanDoCase& c : canDos) {
        char text[64];
        std::snprintf(text, sizeof(text), "%s", c.text);
        VstIntPtr got = plugin.dispatch(effCanDo, 0, 0, text);
        report.check(got == c.expected, "canDo " + quoted(c.text),
                     "got " + std::to_string((long long)got));
    }
    // effProcessEvents answers 1 always, an empty or missing list included.
    VstEvents none = {};
    report.check(plugin.dispatch(effProcessEvents, 0, 0, &none) == 1 &&
                     plugin.dispatch(effProcessEvents, 0, 0, nullptr) == 1,
                 "processEvents answers 1, also without a list");
}

// Every text the host asks for fits its limit: terminated within limit + 1 bytes, and not one
// byte written after those (hosts hand buffers of exactly that size).
void checkTextLimits(CPluginInstance& plugin, CCheckReport& report) {
    struct LimitCase {
        VstInt32 opcode;
        int count; // indices asked for: parameters, programs, or 1 for the plug-in's own texts
        size_t limit;
        const char* name;
    };
    const LimitCase cases[] = {
        {effGetParamName, 64, kVstMaxParamStrLen, "parameter names"},
        {effGetParamLabel, 64, kVstMaxParamStrLen, "parameter labels"},
        {effGetParamDisplay, 64, kVstMaxParamStrLen, "parameter displays"},
        {effGetProgramNameIndexed, 128, kVstMaxProgNameLen, "indexed program names"},
        {effGetProgramName, 1, kVstMaxProgNameLen, "the program name"},
        {effGetEffectName, 1, kVstMaxEffectNameLen, "the effect name"},
        {effGetVendorString, 1, kVstMaxVendorStrLen, "the vendor"},
        {effGetProductString, 1, kVstMaxProductStrLen, "the product"},
    };
    static constexpr char kUntouched = 0x55;
    auto firstOverlong = [&plugin](const LimitCase& c) -> std::string {
        for (VstInt32 i = 0; i < c.count; ++i) {
            std::vector<char> buffer(c.limit + 1 + 64, kUntouched);
            plugin.dispatch(c.opcode, i, 0, buffer.data());
            bool terminated = std::memchr(buffer.data(), 0, c.limit + 1) != nullptr;
            bool overrun = false;
            for (size_t k = c.limit + 1; k < buffer.size(); ++k)
                overrun = overrun || buffer[k] != kUntouched;
            if (!terminated || overrun)
                return "index " + std::to_string(i) +
                       (terminated ? " writes past the limit" : " is not terminated");
        }
        return {};
    };
    for (const LimitCase& c : cases) {
        std::string firstBad = firstOverlong(c);
        report.check(firstBad.empty(),
                     std::string(c.name) + " fit " + std::to_string(c.limit) + " characters",
                     firstBad);
    }
    // Displays across the range of every parameter; the program is restored afterwards.
    std::vector<unsigned char> saved = plugin.getChunk(true);
    std::string firstBad;
    for (float value : {0.0f, 0.001f, 0.37f, 0.5f, 0.999f, 1.0f}) {
        for (VstInt32 i = 0; i < 64; ++i)
            plugin.setParameter(i, value);
        std::string bad = firstOverlong(cases[2]);
        if (firstBad.empty() && !bad.empty())
            firstBad = bad + " at " + std::to_string(value);
    }
    plugin.setChunk(saved, true);
    report.check(firstBad.empty(), "parameter displays fit 8 characters at every value", firstBad);
}

void checkParameters(CPluginInstance& plugin, CCheckReport& report) {
    bool namesOk = true, displaysOk = true, rangeOk = true, automatable = true;
    std::string firstBad;
    for (VstInt32 i = 0; i < 64; ++i) {
        std::string name = plugin.text(effGetParamName, i);
        if (name.empty() || name.size() > 8) {
            namesOk = false;
            firstBad = "parameter " + std::to_string(i) + " name " + quoted(name);
        }
        // Some values display as the empty text; the text must still be short and terminated.
        displaysOk = displaysOk && plugin.text(effGetParamDisplay, i).size() <= 24 &&
                     plugin.text(effGetParamLabel, i).size() <= 24;
        float value = plugin.getParameter(i);
        if (!(value >= 0.0f && value <= 1.0f))
            rangeOk = false;
        automatable = automatable && plugin.dispatch(effCanBeAutomated, i) == 1;
    }
    report.check(namesOk, "every parameter has a name of 1 to 8 characters", firstBad);
    report.check(displaysOk, "parameter displays and labels are short texts");
    report.check(rangeOk, "every parameter reads a normalised value");
    report.check(automatable, "every parameter can be automated");
    report.check(plugin.text(effGetParamName, 0) == "Volume", "parameter 0 is \"Volume\"");

    plugin.setParameter(1, 0.25f);
    report.check(plugin.getParameter(1) == 0.25f, "a set parameter reads back");
    bool outOfRangeQuiet = true;
    for (VstInt32 index : {-1, 64, 1000, INT_MAX, INT_MIN}) {
        plugin.setParameter(index, 0.5f);
        outOfRangeQuiet = outOfRangeQuiet && plugin.getParameter(index) == 0.0f &&
                          plugin.text(effGetParamName, index) == "Unknown" &&
                          plugin.text(effGetParamDisplay, index) == "Unknown";
    }
    report.check(outOfRangeQuiet, "out-of-range parameter indices read 0 and \"Unknown\"");
}

void checkPrograms(CPluginInstance& plugin, CCheckReport& report) {
    report.check(plugin.dispatch(effGetProgram) == 0, "program 0 after creation");
    plugin.dispatch(effSetProgram, 0, 5);
    report.check(plugin.dispatch(effGetProgram) == 5, "program 5 selected");
    for (VstIntPtr bad : {(VstIntPtr)-1, (VstIntPtr)128, (VstIntPtr)INT_MAX})
        plugin.dispatch(effSetProgram, 0, bad);
    report.check(plugin.dispatch(effGetProgram) == 5, "out-of-range program numbers ignored");

    bool indexedOk = true;
    for (VstInt32 i = 0; i < 128; ++i)
        indexedOk = indexedOk && plugin.dispatch(effGetProgramNameIndexed, i, 0,
                                                 std::vector<char>(64).data()) == 1;
    report.check(indexedOk, "programs 0..127 have indexed names");
    char buffer[64] = {};
    report.check(plugin.dispatch(effGetProgramNameIndexed, 128, 0, buffer) == 0 &&
                     plugin.dispatch(effGetProgramNameIndexed, -1, 0, buffer) == 0,
                 "indexed names outside 0..127 are refused");

    char name[64];
    std::snprintf(name, sizeof(name), "%s", "An extremely long program name here");
    plugin.dispatch(effSetProgramName, 0, 0, name);
    std::string got = plugin.text(effGetProgramName);
    report.check(got == std::string(name).substr(0, 24), "program name kept to 24 characters",
                 "got " + quoted(got));
    std::vector<char> indexed(64, 0);
    plugin.dispatch(effGetProgramNameIndexed, 5, 0, indexed.data());
    report.check(got == indexed.data(), "the renamed program's indexed name follows");
    plugin.dispatch(effSetProgram, 0, 0);
}

void checkChunks(CPluginInstance& plugin, CCheckReport& report) {
    std::vector<unsigned char> bank = plugin.getChunk(false);
    std::vector<unsigned char> single = plugin.getChunk(true);
    report.check(bank.size() == 42496, "bank chunk is 42496 bytes", std::to_string(bank.size()));
    report.check(single.size() == 332, "program chunk is 332 bytes", std::to_string(single.size()));

    plugin.setParameter(1, 0.125f);
    std::vector<unsigned char> saved = plugin.getChunk(true);
    plugin.setParameter(1, 0.875f);
    report.check(plugin.setChunk(saved, true) == 332, "program chunk accepted");
    report.check(plugin.getParameter(1) == 0.125f, "program chunk restores a parameter");

    plugin.dispatch(effSetProgram, 0, 7);
    plugin.setParameter(1, 0.375f);
    std::vector<unsigned char> savedBank = plugin.getChunk(false);
    plugin.setParameter(1, 0.625f);
    report.check(plugin.setChunk(savedBank, false) == 42496, "bank chunk accepted");
    plugin.dispatch(effSetProgram, 0, 7);
    report.check(plugin.getParameter(1) == 0.375f, "bank chunk restores a program");

    std::vector<unsigned char> wrong(331, 0);
    report.check(plugin.setChunk(wrong, true) == 0 && plugin.setChunk({}, false) == 0,
                 "chunks of the wrong size are refused");
    report.check(plugin.getParameter(1) == 0.375f, "a refused chunk changes nothing");
    plugin.dispatch(effSetProgram, 0, 0);
}

void checkMidiAndAudio(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback host;
    auto plugin = startInstance(library, host);
    if (!report.check(plugin != nullptr, "instance for MIDI"))
        return;
    auto wants = host.callsOf(audioMasterWantMidi);
    report.check(!wants.empty() && wants.back().value == 1,
                 "resume asks for MIDI (audioMasterWantMidi 1)");
    int wantsBefore = (int)wants.size();
    plugin->suspend();
    plugin->resume();
    report.check(host.countOf(audioMasterWantMidi) == wantsBefore + 1,
                 "every resume asks for MIDI again");

    std::vector<float> left, right;
    plugin->render({}, 4410, kBlock, left, right);
    report.check(rootMeanSquare(left.data(), left.size()) == 0.0, "silent without notes");

    host.clear();
    long frames = (long)kRate;
    plugin->render({{100, 0x90, 69, 100}, {30000, 0xB0, 7, 100}}, frames, kBlock, left, right);
    double level = rootMeanSquare(left.data() + 2000, 20000);
    report.check(level > 1e-3 && allFinite(left) && allFinite(right), "a note sounds",
                 "rms " + std::to_string(level));
    report.check(rootMeanSquare(left.data(), 100) == 0.0, "the note starts at its frame offset");

    auto automations = host.callsOf(audioMasterAutomate);
    bool automated = automations.size() == 1 && automations[0].index == 0 &&
                     std::fabs(automations[0].opt - 100.0f / 127.0f) < 1e-6f &&
                     automations[0].parameterValue == plugin->getParameter(0);
    report.check(automated, "controller 7 is reported as automation of parameter 0",
                 std::to_string(automations.size()) + " automate calls");
    report.check(std::fabs(plugin->getParameter(0) - 100.0f / 127.0f) < 1e-6f,
                 "controller 7 sets parameter 0");

    // The accumulating call adds onto what the buffers hold.
    std::vector<float> a(256, 0.0f), b(256, 0.0f), c(256, 1.0f), d(256, 1.0f);
    plugin->processAccumulating(c.data(), d.data(), 256);
    bool adds = true;
    for (float sample : c)
        adds = adds && std::isfinite(sample) && std::fabs(sample - 1.0f) < 1.5f;
    report.check(adds && std::fabs(rootMeanSquare(c.data(), 256) - 1.0) > 1e-6,
                 "process adds into the outputs");
    plugin->processReplacing(a.data(), b.data(), 0);
    report.check(true, "a 0-frame block is accepted");
}

// A hostile host: every opcode with odd indices, values and pointers (never effClose, and never
// effEditOpen, which would open a window).
void checkHostileHost(const CPluginLibrary& library, CCheckReport& report) {
    CHostCallback host;
    auto plugin = startInstance(library, host);
    if (!report.check(plugin != nullptr, "instance for hostile calls"))
        return;
    std::vector<unsigned char> zeros(1 << 16, 0);
    std::vector<VstInt32> opcodes;
    for (VstInt32 op = -2; op <= 300; ++op)
        opcodes.push_back(op);
    opcodes.insert(opcodes.end(), {4096, INT_MAX, INT_MIN});
    const VstInt32 indices[] = {-1, 0, 63, 64, 1 << 30};
    const VstIntPtr values[] = {0, -1, (VstIntPtr)1 << 30};
    // opt carries a rate or key modifiers as a float: none of these may be converted unchecked.
    const float opts[] = {0.0f, NAN, 1e30f, -1e30f};
    for (VstInt32 op : opcodes) {
        if (op == effClose || op == effEditOpen)
            continue;
        for (VstInt32 index : indices)
            for (VstIntPtr value : values)
                for (void* ptr : {(void*)nullptr, (void*)zeros.data()})
                    for (float opt : opts) {
                        std::fill(zeros.begin(), zeros.end(), 0);
                        plugin->dispatch(op, index, value, ptr, opt);
                    }
    }
    // Back to a usual rate (the loop left 1e30 Hz, at which a note's attack takes ages), which
    // the rates without meaning below must keep.
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, kRate);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, 0.0f);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, -1.0f);
    plugin->dispatch(effSetSampleRate, 0, 0, nullptr, NAN);
    plugin->dispatch(effMainsChanged, 0, 1);
    std::vector<float> left, right;
    plugin->render({{0, 0x90, 60, 100}}, 8192, kBlock, left, right);
    report.check(allFinite(left) && allFinite(right) &&
                     rootMeanSquare(left.data(), left.size()) > 1e-4,
                 "after every opcode with hostile arguments the plug-in still plays");
}

} // namespace

void checkTavornInterface(const CPluginLibrary& library, bool expectEditor, CCheckReport& report) {
    checkEntryPoint(library, report);
    CHostCallback host;
    auto plugin = startInstance(library, host);
    if (!report.check(plugin != nullptr, "a 2.4 host gets the plug-in"))
        return;
    checkRecord(*plugin, expectEditor, report);
    checkIdentity(*plugin, report);
    checkTextLimits(*plugin, report);
    checkParameters(*plugin, report);
    checkPrograms(*plugin, report);
    checkChunks(*plugin, report);
    plugin->close();
    checkMidiAndAudio(library, report);
    checkHostileHost(library, report);
}
