// When the filter takes new coefficients: every 129 samples, counted down from 128 to 0 and
// reloaded, and due on the samples where it reads 128. Computing coefficients costs more than
// filtering, so they follow the cutoff and its modulation at that interval, not every sample.
#pragma once

#include <cstdint>

class CFilterClock {
public:
    static constexpr int32_t kInterval = 128;

    bool updateDue() const { return counter == kInterval; }
    // Samples from now up to and including the one before the next update.
    int samplesBeforeUpdate() const { return counter + 1; }
    void restart() { counter = kInterval; }

    // n samples on: it counts down to 0 and then reads 128 again.
    void advance(int n) {
        if (n <= counter) {
            counter -= n;
            return;
        }
        const int32_t afterReload = n - counter - 1;
        counter = kInterval - afterReload % (kInterval + 1);
    }

    int32_t value() const { return counter; }

private:
    int32_t counter = 0;
};
