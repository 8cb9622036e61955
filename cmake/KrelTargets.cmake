# One static library per top-level folder, built from whatever sources the folder holds,
# so adding a file never means editing a list. Program entry files (main_*.cpp) are
# left out of the libraries and named by their program targets.
# OBJECT makes an object library instead: its objects go whole into every program that
# links it, so the game libraries can call into it wherever it stands on the link line
# (the display layers, whose entry points the shared game code calls).
function(krel_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OBJECT" "" "")
  set(kind STATIC)
  if(arg_OBJECT)
    set(kind OBJECT)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main_[^/]*\\.cpp$")
  foreach(sub ${arg_UNPARSED_ARGUMENTS})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    # An empty folder still needs a target others can link; a static library needs a source.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} ${kind} ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
endfunction()

# One test program per folder of tests/, each test run in its own process by ctest.
function(krel_tests name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} krel_testsupport GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "KREL_TEST_OUT=${CMAKE_BINARY_DIR}/test-out")
endfunction()
