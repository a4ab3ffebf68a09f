# race_facility(<target> DIR <folder> [DEPS <targets...>])
# A static library of every .cpp under <folder>; headers are included as "<layer>/<facility>/X.h"
# from the source root.
function(race_facility target)
    cmake_parse_arguments(F "" "DIR" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${F_DIR}/*.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${F_DEPS} PRIVATE race_warnings)
endfunction()

# race_test(<target> DIR <folder under tests/> DEPS <targets...> [TIMEOUT seconds] [ENV VAR=value...])
# One GoogleTest binary of every .cpp under tests/<folder>, registered with CTest; each test may run
# for TIMEOUT seconds (300 unless given), with the ENV settings in its environment.
function(race_test target)
    cmake_parse_arguments(F "" "DIR;TIMEOUT" "DEPS;ENV" ${ARGN})
    if(NOT F_TIMEOUT)
        set(F_TIMEOUT 300)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${F_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/support)
    target_link_libraries(${target} PRIVATE ${F_DEPS} race_test_support GTest::gtest GTest::gmock race_warnings)
    target_compile_definitions(${target} PRIVATE RACE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${F_TIMEOUT} ENVIRONMENT "${F_ENV}")
endfunction()
