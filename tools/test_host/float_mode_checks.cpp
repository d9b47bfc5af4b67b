// Hosts that run in another floating-point mode than the default: Delphi-built hosts unmask the
// invalid, zero-divide and overflow exceptions, others round toward zero or toward an infinity.
// The plug-in must neither trap nor store anything differently in such a host, and must hand the
// host its own mode back after every call.
#include "tools/test_host/tavorn_checks.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <xmmintrin.h>

#include "tools/host_common/plugin_instance.h"
#include "tools/test_host/signal_analysis.h"

namespace {

constexpr float kRate = 44100.0f;
constexpr VstInt32 kBlock = 512;
constexpr size_t kRecordBytes = 332;
constexpr size_t kBankBytes = 128 * kRecordBytes;
constexpr size_t kFirstValueByte = 64; // the name comes first, then 4-byte fields

// The floating-point mode of a host thread: the SSE control register and, on 32-bit x86, the
// x87 control word.
struct CHostFloatMode {
    const char* name;
    unsigned mxcsr;
    uint16_t x87;
};

#if defined(__i386__)
constexpr bool kHasX87 = true;
uint16_t readX87() {
    uint16_t word = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(word));
    return word;
}
void writeX87(uint16_t word) {
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(word));
}
#else
constexpr bool kHasX87 = false;
uint16_t readX87() {
    return 0;
}
void writeX87(uint16_t) {}
#endif

const CHostFloatMode kStartMode = {"default", _mm_getcsr() & ~0x3Fu, readX87()};

// Invalid, zero-divide and overflow unmasked, as Delphi's run-time library sets both units (its
// x87 word 0x1332 reads back with the reserved bit 6 set); then each other rounding direction.
const CHostFloatMode kDelphiMode = {"unmasked invalid, zero-divide, overflow", 0x1900, 0x1372};
const CHostFloatMode kTowardZero = {"round toward zero", 0x7F80, 0x0F7F};
const CHostFloatMode kDownward = {"round down", 0x3F80, 0x077F};
const CHostFloatMode kUpward = {"round up", 0x5F80, 0x0B7F};
// The x87 precision Windows gives a thread (53 bits) instead of the C runtime's 64.
const CHostFloatMode kDoublePrecision = {"53-bit x87 precision", 0x1F80, 0x027F};

// Runs one call of the host into the plug-in under mode and tells whether the plug-in handed the
// mode back unchanged. Only the call runs under mode, none of the checking.
class CModeRunner {
public:
    explicit CModeRunner(const CHostFloatMode& mode) : mode(mode) {}

    template <typename Call> void operator()(Call&& call) {
        writeX87(mode.x87);
        _mm_setcsr(mode.mxcsr);
        call();
        const unsigned mxcsrAfter = _mm_getcsr();
        const uint16_t x87After = readX87();
        _mm_setcsr(kStartMode.mxcsr);
        writeX87(kStartMode.x87);
        ++calls;
        if (mxcsrAfter != mode.mxcsr || (kHasX87 && x87After != mode.x87))
            ++changed;
    }

    int calls = 0;
    int changed = 0;

private:
    CHostFloatMode mode;
};

std::vector<float> hostileValues() {
    const float signalling = std::numeric_limits<float>::signaling_NaN();
    return {std::numeric_limits<float>::quiet_NaN(),
            -std::numeric_limits<float>::quiet_NaN(),
            signalling,
            std::numeric_limits<float>::infinity(),
            -std::numeric_limits<float>::infinity(),
            3.4e38f,
            -3.4e38f,
            1e30f,
            -1e30f,
            1e-40f,
            2.0f,
            -1.0f};
}

// A program whose 4-byte fields all hold value (the name stays zero).
std::vector<unsigned char> programOf(float value) {
    std::vector<unsigned char> record(kRecordBytes, 0);
    for (size_t at = kFirstValueByte; at + 4 <= kRecordBytes; at += 4)
        std::memcpy(record.data() + at, &value, 4);
    return record;
}

void renderNote(CPluginInstance& plugin, CModeRunner& run, std::vector<float>& out) {
    std::vector<float> left(kBlock), right(kBlock);
    run([&] { plugin.sendMidi({{0, 0x90, 60, 100}}); });
    run([&] { plugin.processReplacing(left.data(), right.data(), kBlock); });
    out.insert(out.end(), left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
    run([&] { plugin.processAccumulating(left.data(), right.data(), kBlock); });
    out.insert(out.end(), left.begin(), left.end());
    run([&] { plugin.sendMidi({{0, 0x80, 60, 0}}); });
}

void touchEveryParameter(CPluginInstance& plugin, CModeRunner& run) {
    for (VstInt32 index = 0; index < 64; ++index) {
        run([&] { plugin.getParameter(index); });
        run([&] { plugin.text(effGetParamDisplay, index); });
    }
}

// An instance created and started under the runner's mode.
std::unique_ptr<CPluginInstance> startUnder(const CPluginLibrary& library, CHostCallback& host,
                                            CModeRunner& run) {
    std::unique_ptr<CPluginInstance> plugin;
    run([&] { plugin = CPluginInstance::create(library, host); });
    if (plugin)
        run([&] { plugin->start(kRate, kBlock); });
    return plugin;
}

// Every entry point with hostile values under mode; returns every sample rendered.
std::vector<float> hostileSession(const CPluginLibrary& library, CModeRunner& run) {
    std::vector<float> samples;
    CHostCallback host;
    std::unique_ptr<CPluginInstance> plugin = startUnder(library, host, run);
    if (!plugin)
        return samples;
    for (float value : hostileValues())
        for (VstInt32 index = 0; index < 64; ++index)
            run([&] { plugin->setParameter(index, value); });
    touchEveryParameter(*plugin, run);
    renderNote(*plugin, run, samples);

    for (float value : hostileValues()) {
        const std::vector<unsigned char> record = programOf(value);
        run([&] { plugin->setChunk(record, true); });
        touchEveryParameter(*plugin, run);
        renderNote(*plugin, run, samples);
    }
    std::vector<unsigned char> bank;
    for (int n = 0; n < 128; ++n) {
        const std::vector<unsigned char> record = programOf(hostileValues()[n % 12]);
        bank.insert(bank.end(), record.begin(), record.end());
    }
    run([&] { plugin->setChunk(bank, false); });
    for (VstIntPtr program : {5, 12, 127}) {
        run([&] { plugin->dispatch(effSetProgram, 0, program); });
        renderNote(*plugin, run, samples);
    }
    for (float rate : {96000.0f, 22050.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        run([&] { plugin->dispatch(effSetSampleRate, 0, 0, nullptr, rate); });
        run([&] { plugin->resume(); });
        renderNote(*plugin, run, samples);
    }
    run([&] { plugin->close(); });
    return samples;
}

// The values a host might send: a grid, seeded random values in 0..1 and out-of-range ones.
std::vector<float> sweepValues() {
    std::vector<float> values;
    for (int k = 0; k <= 200; ++k)
        values.push_back(static_cast<float>(k) / 200.0f);
    uint32_t state = 12345;
    for (int k = 0; k < 300; ++k) {
        state = state * 1664525u + 1013904223u;
        values.push_back(static_cast<float>(state >> 8) * (1.0f / 16777216.0f));
    }
    for (float value : hostileValues())
        values.push_back(value);
    return values;
}

void appendBytes(std::vector<unsigned char>& to, const void* from, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(from);
    to.insert(to.end(), bytes, bytes + size);
}

// Everything the plug-in stores and shows for a sweep of parameter values, set under mode: the
// current record after each sweep step, every reading and every display text, then the record
// after a chunk load (whose parameter pass converts every value once more).
std::vector<unsigned char> storedUnder(const CPluginLibrary& library, CModeRunner& run) {
    std::vector<unsigned char> stored;
    CHostCallback host;
    std::unique_ptr<CPluginInstance> plugin = startUnder(library, host, run);
    if (!plugin)
        return stored;
    std::vector<unsigned char> record;
    for (float value : sweepValues()) {
        for (VstInt32 index = 0; index < 64; ++index)
            run([&] { plugin->setParameter(index, value); });
        run([&] { record = plugin->getChunk(true); });
        stored.insert(stored.end(), record.begin(), record.end());
        for (VstInt32 index = 0; index < 64; ++index) {
            float reading = 0.0f;
            std::string display;
            run([&] {
                reading = plugin->getParameter(index);
                display = plugin->text(effGetParamDisplay, index);
            });
            appendBytes(stored, &reading, sizeof reading);
            appendBytes(stored, display.c_str(), display.size() + 1);
        }
        run([&] { plugin->setChunk(record, true); });
        run([&] { record = plugin->getChunk(true); });
        stored.insert(stored.end(), record.begin(), record.end());
    }
    run([&] { plugin->close(); });
    return stored;
}

} // namespace

void checkHostFloatModes(const char* path, CCheckReport& report) {
    std::printf("# host mode: MXCSR 0x%04x, x87 control word 0x%04x\n", kStartMode.mxcsr,
                kStartMode.x87);
    // Loading runs the library's start-up code in the host's mode too.
    CPluginLibrary library;
    bool loaded = false;
    CModeRunner loading(kDelphiMode);
    loading([&] { loaded = library.load(path); });
    if (!report.check(loaded, std::string("load ") + path + " under " + kDelphiMode.name,
                      library.error()))
        return;
    {
        CModeRunner run(kDelphiMode);
        const std::vector<float> samples = hostileSession(library, run);
        report.check(!samples.empty() && allFinite(samples), std::string("hostile values under ") +
                                                                 kDelphiMode.name +
                                                                 ": no trap, finite output");
        report.check(run.changed == 0, "every call hands the host its mode back",
                     std::to_string(run.changed) + " of " + std::to_string(run.calls) +
                         " calls changed it");
    }

    CModeRunner reference(kStartMode);
    const std::vector<unsigned char> expected = storedUnder(library, reference);
    for (const CHostFloatMode& mode :
         {kTowardZero, kDownward, kUpward, kDelphiMode, kDoublePrecision}) {
        CModeRunner run(mode);
        const std::vector<unsigned char> stored = storedUnder(library, run);
        size_t differing = 0;
        for (size_t i = 0; i < stored.size() && i < expected.size(); ++i)
            differing += stored[i] != expected[i] ? 1 : 0;
        report.check(!expected.empty() && stored.size() == expected.size() && differing == 0,
                     std::string("records, readings and texts set under ") + mode.name +
                         " equal those under round to nearest",
                     std::to_string(differing) + " of " + std::to_string(expected.size()) +
                         " bytes differ");
        report.check(run.changed == 0,
                     std::string("every call under ") + mode.name + " hands the host its mode back",
                     std::to_string(run.changed) + " of " + std::to_string(run.calls) +
                         " calls changed it");
    }
}
