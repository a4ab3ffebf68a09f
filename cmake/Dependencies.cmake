# Third-party libraries, all from Debian packages (scripts/setup installs them). Only engine/
# facilities link these; the layers above see engine types only.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# Optimised builds link Debian's static SQLite (the same version and compile options as the shared
# one): its calls are bound at link time and a start has one library fewer to map and relocate
# (about 0.2 ms of every process).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT RACE_SANITIZE AND NOT RACE_TSAN)
    find_library(RACE_SQLITE_STATIC NAMES libsqlite3.a)
    if(RACE_SQLITE_STATIC)
        set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${RACE_SQLITE_STATIC}
                                                         INTERFACE_LINK_LIBRARIES "Threads::Threads;m;${CMAKE_DL_LIBS}")
    endif()
endif()

if(RACE_BUILD_TESTS OR RACE_BUILD_BENCH)
    find_package(GTest REQUIRED)
endif()
if(RACE_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()

# glm: degrees are never implied; experimental extensions (quaternion helpers) are used.
add_library(race_glm INTERFACE)
target_link_libraries(race_glm INTERFACE glm::glm)
target_compile_definitions(race_glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

# SDL and libcurl are opened at run time, on their first call (engine/platform): the engine compiles
# against their headers but does not link them, so a headless run never loads them.
add_library(race_sdl_headers INTERFACE)
target_include_directories(race_sdl_headers SYSTEM INTERFACE $<TARGET_PROPERTY:SDL2::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
add_library(race_curl_headers INTERFACE)
target_include_directories(race_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
