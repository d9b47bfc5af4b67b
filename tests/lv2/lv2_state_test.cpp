// The LV2 state: the bank and program number a project keeps, in the VST 2.4 chunk's bytes,
// saved and restored byte-identical through lilv's Turtle text; wrong blobs are refused.
#include "tests/lv2/lv2_fixture.h"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// A sound, another program selected by MIDI and a parameter set there.
void editSomething(CLv2Instance& instance) {
    std::vector<float> left(128), right(128);
    instance.control(6) = 1234.0f;
    instance.control(14) = 3.0f;
    instance.control(33) = 0.25f;
    instance.run({{0, 0x90, 60, 100}}, 128, left.data(), right.data());
    instance.run({{5, 0xC0, 7, 0}}, 128, left.data(), right.data());
    instance.control(0) = 0.7f;
    instance.run({}, 128, left.data(), right.data());
}

TEST_F(CLv2Fixture, StateRoundTripsThroughTurtleByteIdentical) {
    auto first = newLv2();
    editSomething(*first);
    const CStateProperties saved = first->save();
    const std::string text = first->stateText();
    ASSERT_FALSE(text.empty());

    auto second = newLv2();
    ASSERT_TRUE(second->restoreText(text));
    std::vector<float> left(64), right(64);
    second->run({}, 64, left.data(), right.data());
    const CStateProperties restored = second->save();
    ASSERT_EQ(restored.size(), saved.size());
    for (const auto& [key, value] : saved) {
        SCOPED_TRACE(key);
        ASSERT_EQ(restored.count(key), 1u);
        EXPECT_EQ(restored.at(key).type, value.type);
        EXPECT_EQ(restored.at(key).bytes, value.bytes);
    }
    int32_t program = -1;
    std::memcpy(&program, saved.at(kLv2ProgramNumberKey).bytes.data(), sizeof program);
    EXPECT_EQ(program, 7);
}

// The bank the LV2 state holds is the VST 2.4 bank chunk, and either loads into the other.
TEST_F(CLv2Fixture, StateBankIsTheVstBankChunk) {
    auto lv2 = newLv2();
    editSomething(*lv2);
    const std::vector<uint8_t> bank = lv2Bank(*lv2);
    ASSERT_EQ(bank.size(), size_t(kBankBytes));

    auto vst = newVst();
    ASSERT_EQ(vst->setChunk(std::vector<unsigned char>(bank.begin(), bank.end()), false),
              kBankBytes);
    const std::vector<unsigned char> vstBank = vst->getChunk(false);
    EXPECT_TRUE(std::equal(bank.begin(), bank.end(), vstBank.begin(), vstBank.end()));
}

// A restore that arrives while the host runs: the state waits for the next run, and a save
// before that run already gives the restored state.
TEST_F(CLv2Fixture, StateRestoredBeforeARunIsWhatASaveGives) {
    auto source = newLv2();
    editSomething(*source);
    const CStateProperties saved = source->save();
    auto target = newLv2();
    ASSERT_EQ(target->restore(saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(target->save().at(kLv2BankKey).bytes, saved.at(kLv2BankKey).bytes);
}

struct RefusedBlob {
    const char* what;
    const char* key;
    const char* type;
    size_t size;
};

const RefusedBlob kRefusedBlobs[] = {
    {"bank one byte short", kLv2BankKey, LV2_ATOM__Chunk, kBankBytes - 1},
    {"bank one byte long", kLv2BankKey, LV2_ATOM__Chunk, kBankBytes + 1},
    {"bank of program size", kLv2BankKey, LV2_ATOM__Chunk, kProgramBytes},
    {"bank typed as a string", kLv2BankKey, LV2_ATOM__String, kBankBytes},
    {"program record short", kLv2ProgramKey, LV2_ATOM__Chunk, kProgramBytes - 1},
    {"program record of bank size", kLv2ProgramKey, LV2_ATOM__Chunk, kBankBytes},
    {"program number as float", kLv2ProgramNumberKey, LV2_ATOM__Float, sizeof(float)},
    {"program number too long", kLv2ProgramNumberKey, LV2_ATOM__Int, 8},
};

TEST_F(CLv2Fixture, WrongStateBlobsAreRefusedAndChangeNothing) {
    for (const RefusedBlob& blob : kRefusedBlobs) {
        SCOPED_TRACE(blob.what);
        auto lv2 = newLv2();
        editSomething(*lv2);
        const CStateProperties before = lv2->save();
        // A good bank beside the bad property: nothing of it is taken either.
        CStateProperties state;
        std::vector<uint8_t> otherBank(kBankBytes, 0x11);
        state[kLv2BankKey] = {lv2World->urids().map(LV2_ATOM__Chunk), otherBank};
        state[blob.key] = {lv2World->urids().map(blob.type), std::vector<uint8_t>(blob.size, 0)};
        EXPECT_NE(lv2->restore(state), LV2_STATE_SUCCESS);
        std::vector<float> left(64), right(64);
        lv2->run({}, 64, left.data(), right.data());
        const CStateProperties after = lv2->save();
        EXPECT_EQ(after.at(kLv2BankKey).bytes, before.at(kLv2BankKey).bytes);
        EXPECT_EQ(after.at(kLv2ProgramNumberKey).bytes, before.at(kLv2ProgramNumberKey).bytes);
    }
}

TEST_F(CLv2Fixture, ProgramNumberOutsideTheBankIsRefused) {
    for (int32_t number : {-1, 128, 1 << 30}) {
        auto lv2 = newLv2();
        CStateProperties state;
        std::vector<uint8_t> bytes(sizeof number);
        std::memcpy(bytes.data(), &number, sizeof number);
        state[kLv2ProgramNumberKey] = {lv2World->urids().map(LV2_ATOM__Int), bytes};
        EXPECT_NE(lv2->restore(state), LV2_STATE_SUCCESS) << number;
    }
}

} // namespace

namespace {

// Two different banks, as two projects keep them.
std::pair<CStateProperties, CStateProperties>
twoStates(CLv2Fixture& fixture, std::unique_ptr<CLv2Instance> a, std::unique_ptr<CLv2Instance> b) {
    (void)fixture;
    std::vector<float> left(64), right(64);
    a->control(6) = 500.0f;
    a->run({}, 64, left.data(), right.data());
    b->control(4) = 6.0f;
    b->control(0) = 0.25f;
    b->run({{0, 0xC0, 3, 0}}, 64, left.data(), right.data());
    return {a->save(), b->save()};
}

} // namespace

// With a worker schedule (a host that restores while it runs) the state waits for the audio
// thread: a save before that gives it already, and the next run or the worker's answer takes
// it, whichever comes first.
TEST_F(CLv2Fixture, ThreadedRestoreIsTakenByTheAudioThread) {
    const auto [first, second] = twoStates(*this, newLv2(), newLv2());
    std::vector<float> left(64), right(64);
    for (bool workerFirst : {false, true}) {
        SCOPED_TRACE(workerFirst ? "worker answers first" : "run comes first");
        auto lv2 = newLv2();
        ASSERT_EQ(lv2->restore(first, true), LV2_STATE_SUCCESS);
        EXPECT_EQ(lv2->save().at(kLv2BankKey).bytes, first.at(kLv2BankKey).bytes);
        if (workerFirst)
            lv2->runWorker();
        lv2->run({}, 64, left.data(), right.data());
        lv2->runWorker();
        const CStateProperties saved = lv2->save();
        EXPECT_EQ(saved.at(kLv2BankKey).bytes, first.at(kLv2BankKey).bytes);
        EXPECT_EQ(saved.at(kLv2ProgramNumberKey).bytes, first.at(kLv2ProgramNumberKey).bytes);
    }
}

// A thread restores one state after another while the audio thread renders: every run plays,
// and the state restored last is the one that stays.
TEST_F(CLv2Fixture, RestoresWhileRunningLeaveTheLastState) {
    const auto [first, second] = twoStates(*this, newLv2(), newLv2());
    auto lv2 = newLv2();
    std::atomic<bool> done{false};
    std::thread restorer([&] {
        for (int n = 0; n < 200; ++n)
            lv2->restore(n % 2 == 0 ? first : second, true);
        done = true;
    });
    std::vector<float> left(64), right(64);
    bool finite = true;
    for (int n = 0; !done || n < 100; ++n) {
        lv2->run(n == 0 ? std::vector<CTimedMidi>{{0, 0x90, 60, 100}} : std::vector<CTimedMidi>{},
                 64, left.data(), right.data());
        for (float sample : left)
            finite = finite && std::isfinite(sample);
    }
    restorer.join();
    lv2->run({}, 64, left.data(), right.data());
    lv2->runWorker();
    EXPECT_TRUE(finite);
    EXPECT_EQ(lv2->save().at(kLv2BankKey).bytes, second.at(kLv2BankKey).bytes);
}
