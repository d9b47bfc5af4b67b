// Handing settings to the audio thread: what is taken, in which order, with which values, and
// that nothing announced is lost while another thread keeps announcing.
#include "engine/filter_clock.h"
#include "engine/settings_exchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Taken = std::vector<std::pair<SettingsChange, float>>;

Taken takeAll(CSettingsExchange& exchange, EngineSettings& active) {
    Taken taken;
    exchange.take(active, [&taken](SettingsChange change, float cutoff) {
        taken.push_back({change, cutoff});
    });
    return taken;
}

TEST(SettingsExchange, NothingAnnouncedTakesNothing) {
    CSettingsExchange exchange;
    EngineSettings active{};
    active.volume = 0.25f;
    exchange.incoming().volume = 0.75f; // written, not announced
    EXPECT_TRUE(takeAll(exchange, active).empty());
    EXPECT_EQ(active.volume, 0.25f);
}

TEST(SettingsExchange, TakesTheValuesWrittenBeforeTheAnnouncement) {
    CSettingsExchange exchange;
    EngineSettings active{};
    exchange.incoming().volume = 0.75f;
    exchange.incoming().filterType = 3;
    exchange.announce(SettingsChange::kValues);
    const Taken taken = takeAll(exchange, active);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, SettingsChange::kValues);
    EXPECT_EQ(active.volume, 0.75f);
    EXPECT_EQ(active.filterType, 3);
    EXPECT_TRUE(takeAll(exchange, active).empty()); // taken once
}

// A program followed by a cutoff change must ramp from the program's cutoff: the kinds come out
// in the order of their latest announcement, each with the cutoff it was announced with.
TEST(SettingsExchange, KindsComeOutOnceInTheOrderOfTheirLatestAnnouncement) {
    CSettingsExchange exchange;
    EngineSettings active{};
    exchange.announce(SettingsChange::kCutoff, 500.0f);
    exchange.announce(SettingsChange::kProgram, 1000.0f);
    exchange.announce(SettingsChange::kEnvelopeTimes);
    exchange.announce(SettingsChange::kCutoff, 2000.0f);
    exchange.announce(SettingsChange::kEnvelopeTimes);
    const Taken expected = {{SettingsChange::kProgram, 1000.0f},
                            {SettingsChange::kCutoff, 2000.0f},
                            {SettingsChange::kEnvelopeTimes, 0.0f}};
    EXPECT_EQ(takeAll(exchange, active), expected);
}

TEST(SettingsExchange, NoAnnouncementIsLostWhileAnotherThreadAnnounces) {
    CSettingsExchange exchange;
    EngineSettings active{};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int k = 1; k <= 20000; ++k) {
            exchange.incoming().arpSpeed = k;
            exchange.announce(k % 2 ? SettingsChange::kArpStepLength : SettingsChange::kCutoff,
                              static_cast<float>(k));
        }
        done.store(true);
    });
    float lastCutoff = 0.0f;
    while (!done.load())
        for (const auto& [change, cutoff] : takeAll(exchange, active))
            if (change == SettingsChange::kCutoff)
                lastCutoff = cutoff;
    writer.join();
    for (const auto& [change, cutoff] : takeAll(exchange, active))
        if (change == SettingsChange::kCutoff)
            lastCutoff = cutoff;
    EXPECT_EQ(active.arpSpeed, 20000);
    EXPECT_EQ(lastCutoff, 20000.0f);
}

// The closed form of n samples against n single steps, from every counter value.
TEST(FilterClock, AdvancingByNEqualsNSingleSteps) {
    for (int start = 0; start <= CFilterClock::kInterval; ++start) {
        for (int n = 0; n <= 300; ++n) {
            CFilterClock jumped;
            CFilterClock stepped;
            jumped.advance(CFilterClock::kInterval - start + 1); // from 0, on to start
            stepped.advance(CFilterClock::kInterval - start + 1);
            ASSERT_EQ(jumped.value(), start);
            jumped.advance(n);
            for (int k = 0; k < n; ++k)
                stepped.advance(1);
            ASSERT_EQ(jumped.value(), stepped.value()) << start << " + " << n;
        }
    }
}

} // namespace
