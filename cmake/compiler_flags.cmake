# Every target renders the same samples: no contraction into FMA, no fast-math, and SSE2
# float math on 32-bit x86 (x87 would keep excess precision).
set(TAVORN_COMMON_FLAGS -Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND TAVORN_COMMON_FLAGS -msse2 -mfpmath=sse)
endif()
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit Windows code may be called with the stack aligned to 4 bytes only, so by default
  # every function with 16-byte SSE stack slots realigns its stack and gives up a register to
  # the frame pointer, which costs the render loops 5 to 10 %. Instead the functions that
  # foreign code calls (the plug-in's entry points, the window procedure) realign the stack
  # (TAVORN_ALIGNS_STACK) and the code below them relies on 16 bytes. Scheduling before
  # register allocation, bounded by register pressure, keeps the 8 SSE registers' spills off
  # the filters' recursions. Neither changes an operation or its order.
  list(APPEND TAVORN_COMMON_FLAGS -mincoming-stack-boundary=4 -fschedule-insns -fsched-pressure)
endif()
add_compile_options(${TAVORN_COMMON_FLAGS})

if(TAVORN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TAVORN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(TAVORN_FUZZ)
  # Coverage for libFuzzer in every library the fuzz targets link; the targets add the runtime.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

function(tavorn_set_flags target)
  # Flags are global (add_compile_options); kept as a hook for per-target additions.
endfunction()
