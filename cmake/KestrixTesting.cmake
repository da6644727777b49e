# kestrix_add_test(<name> SOURCES ... [LIBS ...] [LABELS unit|net|gui] [OWN_MAIN])
# One GoogleTest executable per tested folder; every case becomes a CTest test.
# Tests labelled gui run each under its own X server (xvfb-run -a).
include(GoogleTest)
find_package(GTest REQUIRED)

function(kestrix_add_test name)
  cmake_parse_arguments(arg "OWN_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT arg_LABELS)
    set(arg_LABELS unit)
  endif()
  add_executable(${name} ${arg_SOURCES})
  kestrix_target_defaults(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT arg_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
      KESTRIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KESTRIX_BIN_DIR="${KESTRIX_BIN_DIR}")
  if("gui" IN_LIST arg_LABELS)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "xvfb-run;-a")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${arg_LABELS}" TIMEOUT 120)
endfunction()
