# qb_add_module(<name> [DEPENDS <targets>...] [QT <Qt components>...])
# One static library per module folder, named qb_<name>, built from every
# source file of the folder (sub-folders included).  Headers are included as
# "<name>/<file>.h" from the project root.
function(qb_add_module name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;QT;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    add_library(qb_${name} STATIC ${sources})
    set_target_properties(qb_${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(qb_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    foreach(qt IN LISTS ARG_QT)
        target_link_libraries(qb_${name} PUBLIC Qt6::${qt})
    endforeach()
    target_link_libraries(qb_${name} PUBLIC ${ARG_DEPENDS} ${ARG_LIBS})
    qb_precompile_qt(qb_${name})
endfunction()

# Precompiled Qt headers: every target shares the one prefix header.
# qb_platform compiles it; every later target reuses that one file (the
# modules share their compile flags through qb_platform's public links), as
# a copy per target cost about 120 MB of disk and half a minute each.
# The header is named from the include path (the project root), not by its
# full path: the generated prefix file then reads the same in every clone,
# so the compiler cache restores the precompiled header made in another
# folder, and with it every object compiled against it.
function(qb_precompile_qt target)
    if(target STREQUAL "qb_platform")
        target_precompile_headers(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:<cmake/qb_pch.h>>")
    else()
        target_precompile_headers(${target} REUSE_FROM qb_platform)
    endif()
endfunction()

# The test executables' prefix header adds GoogleTest, QTest and the common
# widgets to the core one (test files may depend on widgets).  It is
# compiled once, by qb_test_pch (tests/support/), and every test executable
# reuses that one file: a copy per executable cost about 200 MB of disk and
# a minute of compiling each.
function(qb_precompile_tests target)
    target_precompile_headers(${target} REUSE_FROM qb_test_pch)
endfunction()

# The test files themselves are compiled at -O1 in the default build: their
# code is set-up and assertions, whose speed no test measures, and -O2 made
# them about half again as slow to compile (they are about half of a cold
# build).  The libraries under test keep the build's own optimisation.  The
# test prefix header (tests/support/) takes the same flag, so it stays
# valid for every test executable.
function(qb_test_optimisation target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1>)
endfunction()

# qb_add_test(<name> SOURCES... DEPENDS...): one GoogleTest executable per module.
function(qb_add_test name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                                ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()  # a module whose tests are still to come
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} qb_test_support
                          GTest::gtest GTest::gmock)
    qb_test_optimisation(${name})
    qb_precompile_tests(${name})
    # Listing the tests at ctest time, not as a build step: on a loaded
    # machine the listing run of an executable could pass the timeout and
    # fail the build.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
