# Every target renders the same samples: no contraction into FMA, no fast-math, and SSE2
# float math on 32-bit x86 (x87 would keep excess precision).
set(TAVORN_COMMON_FLAGS -Wall -Wextra -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND TAVORN_COMMON_FLAGS -msse2 -mfpmath=sse)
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
