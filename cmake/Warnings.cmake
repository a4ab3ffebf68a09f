# Warnings apply to our own targets only (race_warnings), never to third-party headers, which are
# included as SYSTEM.
add_library(race_warnings INTERFACE)
target_compile_options(race_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough -Werror)
