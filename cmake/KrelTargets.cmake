# One static library per group of folders, built from whatever sources the folders hold,
# so adding a file never means editing a list. Program entry files (main_*.cpp) are
# left out of the libraries and named by their program targets.
# OBJECT makes an object library instead: its objects go whole into every program that
# links it (the display layers, whose entry points the shared game code calls). EXCLUDE
# leaves out the sources that match any of its patterns.
function(krel_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT" "" "DIRS;EXCLUDE")
  set(kind STATIC)
  if(arg_OBJECT)
    set(kind OBJECT)
  endif()
  set(srcs)
  foreach(dir ${arg_DIRS})
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main_[^/]*\\.cpp$")
  foreach(pattern ${arg_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX ${pattern})
  endforeach()
  if(NOT srcs)
    # An empty folder still needs a target others can link; a library needs a source.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# The one way to link game code: the game library, our data writers, and exactly one
# display layer (matrox or powervr), which provides the display entry points the game
# calls, with its output stage when it has one of its own. The game is one archive, so its
# subsystems may call each other in any order.
function(krel_link_game target display)
  target_link_libraries(${target} PRIVATE krel_display_${display})
  if(TARGET krel_stage_${display})
    target_link_libraries(${target} PRIVATE krel_stage_${display})
  endif()
  target_link_libraries(${target} PRIVATE krel_tools krel_game krel_host)
  # Last, from an archive: a program that defines a variant record of its own keeps it.
  if(TARGET krel_variant_${display})
    target_link_libraries(${target} PRIVATE krel_variant_${display})
  endif()
endfunction()

# Test programs and our data writers are built lighter than the game: they check the game's
# code, which keeps its configuration's flags, and most of their build time is spent
# optimising and describing test bodies for a debugger. Line tables still give every
# sanitizer report and failure its file and line.
function(krel_light_build target)
  target_compile_options(${target} PRIVATE -O1 $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endfunction()

# Every test program starts from tests/support/main_tests.cpp: a fresh machine for each test.
# GoogleTest's header is the widest thing every test file reads, so it is read once per
# program.
# The test files are built at the same -O1 in the normal and the Release builds, so their
# objects are the same but for the line tables: KREL_TEST_OBJECTS_FROM names a build of these
# sources whose test objects the test programs here link instead of compiling the same files
# again (the test command points the Release build at the normal one, which it has just built).
# The game and the fixtures are still built here with this build's own flags, and our writers
# here too, light (-O1) as in every configuration.
set(KREL_TEST_OBJECTS_FROM "" CACHE PATH "A build of these sources whose test objects to link")
if(KREL_TEST_OBJECTS_FROM AND KREL_SANITIZE)
  message(FATAL_ERROR "KREL_TEST_OBJECTS_FROM: the sanitizer build's test files are its own")
endif()
# Those objects have no rule here: taken from a folder that does not make them as this build
# would, they would be linked without a word, or missed in ninja's own terms. The folder's cache
# tells: it must be a build of these same sources (CMAKE_HOME_DIRECTORY, links followed), the
# normal one (the default build type, no sanitizers, test objects of its own), by the same
# compiler. Anything else is refused here, on one line (a leading space keeps CMake from folding
# it).
if(KREL_TEST_OBJECTS_FROM)
  set(from ${KREL_TEST_OBJECTS_FROM})
  set(why "")
  if(NOT IS_DIRECTORY ${from})
    set(why "does not exist")
  elseif(NOT EXISTS ${from}/CMakeCache.txt)
    set(why "holds no build (it has no CMakeCache.txt)")
  else()
    load_cache(${from} READ_WITH_PREFIX from_ CMAKE_HOME_DIRECTORY CMAKE_BUILD_TYPE KREL_SANITIZE
               KREL_TEST_OBJECTS_FROM CMAKE_CXX_COMPILER)
    file(REAL_PATH ${CMAKE_SOURCE_DIR} sources)
    file(REAL_PATH "${from_CMAKE_HOME_DIRECTORY}" from_sources)
    file(REAL_PATH ${CMAKE_CXX_COMPILER} compiler)
    file(REAL_PATH "${from_CMAKE_CXX_COMPILER}" from_compiler)
    if(NOT from_CMAKE_HOME_DIRECTORY OR NOT from_sources STREQUAL sources)
      set(why "is a build of '${from_CMAKE_HOME_DIRECTORY}', not of ${CMAKE_SOURCE_DIR}")
    elseif(from_KREL_SANITIZE)
      set(why "is a sanitizer build, not the normal one")
    elseif(NOT "${from_CMAKE_BUILD_TYPE}" MATCHES "^(RelWithDebInfo)?$")
      set(why "is a ${from_CMAKE_BUILD_TYPE} build, not the normal one")
    elseif(from_KREL_TEST_OBJECTS_FROM)
      set(why "links the test objects of ${from_KREL_TEST_OBJECTS_FROM}, not its own")
    elseif(NOT from_compiler STREQUAL compiler)
      set(why "was built by '${from_CMAKE_CXX_COMPILER}', not by ${CMAKE_CXX_COMPILER}")
    endif()
  endif()
  if(why)
    message(FATAL_ERROR " KREL_TEST_OBJECTS_FROM: ${from} ${why}")
  endif()
endif()
# krel_test_files(target): the flags of every test file.
function(krel_test_files target)
  krel_light_build(${target})
  # Under the sanitizers the test files are most of the build's time: they are compiled
  # without optimisation (every access still checked), while the game's code they drive keeps
  # its flags and our data writers their light ones.
  if(KREL_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()
# The entry of every test program, compiled once for all (krel_test_main, made with the test
# support library).
set(KREL_TEST_MAIN ${CMAKE_SOURCE_DIR}/tests/support/main_tests.cpp)
function(krel_add_tests name)
  if(KREL_TEST_OBJECTS_FROM)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${KREL_TEST_MAIN})
    set(objects ${KREL_TEST_OBJECTS_FROM}/CMakeFiles/krel_test_main.dir/${relative}.o)
    foreach(src ${ARGN})
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${src})
      list(APPEND objects ${KREL_TEST_OBJECTS_FROM}/CMakeFiles/${name}.dir/${relative}.o)
    endforeach()
    set_source_files_properties(${objects} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
    add_executable(${name} ${objects})
  else()
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE krel_test_main)
    krel_test_files(${name})
    # Every test program is built with the same flags, so the first one's header serves all.
    get_property(first GLOBAL PROPERTY KREL_FIRST_TEST_PROGRAM)
    if(first)
      target_precompile_headers(${name} REUSE_FROM ${first})
    else()
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
      set_property(GLOBAL PROPERTY KREL_FIRST_TEST_PROGRAM ${name})
    endif()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KREL_TEST_OUT=${CMAKE_BINARY_DIR}/test-out")
endfunction()

# Tests of the stand-in machine and the hosts: no game code.
function(krel_machine_tests name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(srcs)
    krel_add_tests(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARGN} krel_testsupport)
  endif()
endfunction()

# Tests of game code, linked with one display layer and the game fixtures. EXCLUDE leaves out
# the test files that match any of its patterns: those of a test program of their own.
function(krel_game_tests name dir display)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "EXCLUDE")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  foreach(pattern ${arg_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX ${pattern})
  endforeach()
  if(srcs)
    krel_add_tests(${name} ${srcs})
    target_link_libraries(${name} PRIVATE krel_fixtures)
    krel_link_game(${name} ${display})
    target_link_libraries(${name} PRIVATE krel_testsupport)
  endif()
endfunction()
