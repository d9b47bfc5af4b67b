// A share of the cached table set for one sample rate. The set lives while any handle holds it;
// the last handle to let go hands it back to the cache, which keeps at most one unused set.
// Acquiring may build a set and takes the cache's lock: never on the audio thread.
#pragma once

struct SynthTables;

class CSynthTablesHandle {
public:
    CSynthTablesHandle() = default; // holds no set
    explicit CSynthTablesHandle(float sampleRate);
    ~CSynthTablesHandle();
    CSynthTablesHandle(CSynthTablesHandle&& other) noexcept;
    CSynthTablesHandle& operator=(CSynthTablesHandle&& other) noexcept;
    CSynthTablesHandle(const CSynthTablesHandle&) = delete;
    CSynthTablesHandle& operator=(const CSynthTablesHandle&) = delete;

    const SynthTables* get() const { return set; }
    const SynthTables& operator*() const { return *set; }
    const SynthTables* operator->() const { return set; }

private:
    void release();

    const SynthTables* set = nullptr;
};
