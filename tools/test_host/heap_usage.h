// The heap bytes a process has in use: malloc's busy blocks (Linux) or the busy blocks of every
// heap of the process (Windows), for checks that a plug-in gives back what it took.
#pragma once

#include <cstddef>

size_t heapBytesInUse();
