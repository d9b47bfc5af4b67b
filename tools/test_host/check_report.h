// Prints one line per check ("ok - name" or "FAIL - name: detail") and a closing summary.
#pragma once

#include <cstdio>
#include <string>

class CCheckReport {
public:
    bool check(bool passed, const std::string& name, const std::string& detail = "") {
        if (passed) {
            ++passedCount;
            std::printf("ok - %s\n", name.c_str());
        } else {
            ++failedCount;
            std::printf("FAIL - %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ",
                        detail.c_str());
        }
        std::fflush(stdout);
        return passed;
    }
    // Prints the summary; the program's exit code (0 when every check passed).
    int finish() const {
        std::printf("checks: %d passed, %d failed\n", passedCount, failedCount);
        return failedCount == 0 ? 0 : 1;
    }

private:
    int passedCount = 0;
    int failedCount = 0;
};
