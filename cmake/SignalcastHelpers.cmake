# signalcast_library(name DEPS ...): a static library from every source of the current folder
# (and its sub-folders listed in SUBDIRS).
function(signalcast_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# signalcast_test_dir(name DEPS ... [WRAPPER cmd] [LABELS ...] [TIMEOUT s] [ROOT_TESTS filter]): one
# test program from every *Test.cpp of the current folder, each GoogleTest case registered with
# CTest. The time-out is far above what a loaded two-core machine needs: it ends only a test that
# hangs.
function(signalcast_test_dir name)
  cmake_parse_arguments(ARG "" "TIMEOUT;ROOT_TESTS" "DEPS;WRAPPER;LABELS;GLOB" ${ARGN})
  if(NOT ARG_GLOB)
    set(ARG_GLOB *Test.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  set(globs)
  foreach(g ${ARG_GLOB})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} signalcast_testmain signalcast_testsupport GTest::gmock)
  if(ARG_WRAPPER)
    add_test(NAME ${name} COMMAND ${ARG_WRAPPER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  else()
    include(GoogleTest)
    # The tests of ROOT_TESTS (a gtest filter) need root: they skip, saying why, for anyone else.
    # They carry the label needs-root, so a run as an ordinary user can be followed by one of them
    # as root (.ci/run).
    set(others)
    if(ARG_ROOT_TESTS)
      set(others TEST_FILTER "-${ARG_ROOT_TESTS}")
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 600 TEST_FILTER "${ARG_ROOT_TESTS}"
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS};needs-root")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 600 ${others}
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  endif()
endfunction()
