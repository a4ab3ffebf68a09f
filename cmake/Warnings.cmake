# Warnings apply to our own targets only (race_warnings), never to third-party headers, which are
# included as SYSTEM.
add_library(race_warnings INTERFACE)
target_compile_options(race_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough -Werror)
# GCC 12 reports false -Wrestrict overlaps inside std::string concatenation at -O3 (a known
# compiler fault); keep the warning out of the way of release builds there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(race_warnings INTERFACE -Wno-restrict)
endif()
