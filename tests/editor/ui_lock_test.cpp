// The editor's lock: calls posted under it run only once the posting thread has let go.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/ui_lock.h"

TEST(UiLock, CallsPostedWhileHeldRunInOrderAfterTheOutermostUnlock) {
    CUiLock lock;
    std::vector<int> ran;
    lock.lock();
    lock.lock(); // an event leading back into the editor
    lock.post([&] { ran.push_back(1); });
    lock.post([&] { ran.push_back(2); });
    lock.unlock();
    EXPECT_TRUE(ran.empty()) << "ran while the lock was still held";
    lock.unlock();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    lock.post([&] { ran.push_back(3); });
    EXPECT_EQ(ran.size(), 3u) << "a call posted outside the lock runs at once";
}

TEST(UiLock, PostedCallsDoNotWaitForALockAnotherThreadHolds) {
    CUiLock lock;
    std::unique_lock<CUiLock> held(lock);
    // The call may take a lock of its own (a host's) and the lock's holder may wait for that
    // one: it must run without waiting for the holder.
    auto other = std::async(std::launch::async, [&] {
        bool ran = false;
        lock.post([&] { ran = true; });
        return ran;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(other.get());
}

TEST(UiLock, CallsLeftByAThreadWaitForAnotherThreadsRunPosted) {
    CUiLock lock;
    std::vector<int> ran;
    std::thread backEnd([&] {
        CUiLock::LeavePosted forTheHost;
        std::lock_guard<CUiLock> held(lock);
        lock.post([&] { ran.push_back(1); });
    });
    backEnd.join();
    EXPECT_TRUE(ran.empty());
    lock.runPosted();
    EXPECT_EQ(ran, (std::vector<int>{1}));
}
