# One CTest test per GoogleTest suite: a suite's tests run in one process, so its set-up
# (SetUpTestSuite: a sample database, an opened Access file) is made once, and a platform where
# starting a process is dear (Wine) starts one per suite rather than one per test. The suites are
# listed when ctest starts, from the built executable, and listed again only when it changes.
set(CARTOLIN_SUITE_LISTER ${CMAKE_CURRENT_LIST_DIR}/ListSuites.cmake)

function(cartolin_add_suite_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ENVIRONMENT" ${ARGN})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(emulator "")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(executable [==[$<TARGET_FILE:${target}>]==])
set(emulator [==[${emulator}]==])
set(tests_file [==[${base}_tests.cmake]==])
set(labels [==[${ARG_LABELS}]==])
set(environment [==[${ARG_ENVIRONMENT}]==])
set(timeout [==[${ARG_TIMEOUT}]==])
include([==[${CARTOLIN_SUITE_LISTER}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()
