// Both builds of the instrument side by side: the LV2 bundle through our lilv host and the
// VST 2.4 binary through the VST host, at the same rate, for comparing their samples.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "lv2/lv2_identity.h"
#include "lv2/port_values.h"
#include "plugin/parameter_table.h"
#include "plugin/synth_program.h"
#include "tools/host_common/plugin_instance.h"
#include "tools/lv2_host/lv2_host.h"

constexpr double kTestRate = 44100.0;
constexpr uint32_t kTestBlock = 256;

class CLv2Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lv2World = new CLv2World(TAVORN_LV2_BUNDLES); }
    static void TearDownTestSuite() {
        delete lv2World;
        lv2World = nullptr;
    }

    static const LilvPlugin* lv2Plugin() { return lv2World->plugin(kLv2PluginUri); }

    std::unique_ptr<CLv2Instance> newLv2(uint32_t maxBlock = kTestBlock) {
        auto instance = CLv2Instance::create(*lv2World, lv2Plugin(), kTestRate, maxBlock);
        EXPECT_NE(instance, nullptr);
        return instance;
    }

    std::unique_ptr<CPluginInstance> newVst() {
        if (!vstLibrary.isLoaded()) {
            EXPECT_TRUE(vstLibrary.load(TAVORN_VST_PLUGIN)) << vstLibrary.error();
        }
        vstHosts.push_back(std::make_unique<CHostCallback>());
        auto instance = CPluginInstance::create(vstLibrary, *vstHosts.back());
        EXPECT_NE(instance, nullptr);
        instance->start(static_cast<float>(kTestRate), kTestBlock);
        return instance;
    }

    // The bank bytes of an LV2 instance's saved state.
    static std::vector<uint8_t> lv2Bank(CLv2Instance& instance) {
        return instance.save()[kLv2BankKey].bytes;
    }

    // The current record as SynthProgram, from an LV2 instance's saved state.
    static SynthProgram lv2Record(CLv2Instance& instance) {
        CStateProperties state = instance.save();
        int32_t program = 0;
        std::memcpy(&program, state[kLv2ProgramNumberKey].bytes.data(), sizeof program);
        SynthProgram record;
        std::memcpy(&record, state[kLv2BankKey].bytes.data() + program * kProgramBytes,
                    kProgramBytes);
        return record;
    }

    // Sets every control port of instance to the value its field has in record.
    static void setPortsFrom(CLv2Instance& instance, const SynthProgram& record) {
        for (int32_t index = 0; index < kNumParams; ++index) {
            const ParameterInfo& info = kParameterTable[index];
            instance.control(index) = portFromField(info, readField(info, record));
        }
    }

    static std::vector<uint8_t> readBytes(const char* path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static CLv2World* lv2World;
    CPluginLibrary vstLibrary;
    std::vector<std::unique_ptr<CHostCallback>> vstHosts;
};

inline CLv2World* CLv2Fixture::lv2World = nullptr;

// The samples of two renders are the same bit for bit; reports the first that is not.
inline ::testing::AssertionResult sameSamples(const std::vector<float>& a,
                                              const std::vector<float>& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    for (size_t n = 0; n < a.size(); ++n)
        if (std::memcmp(&a[n], &b[n], sizeof(float)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << n << ": " << a[n] << " and " << b[n];
    return ::testing::AssertionSuccess();
}
