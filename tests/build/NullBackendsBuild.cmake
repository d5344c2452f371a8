# Configures and builds Sayvane without the X11, PulseAudio and Wayland backends
# (only the `sayvane` program: no tests, no benchmarks), runs
# `sayvane --check` in it, and checks that the program runs and names the
# null backends of keys, paste, clipboard, keyboard access and audio with
# their reasons. Run by CTest with -DSOURCE_DIR, -DBINARY_DIR, -DJOBS.

foreach(variable SOURCE_DIR BINARY_DIR JOBS)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DSAYVANE_WITH_X11=OFF -DSAYVANE_WITH_PULSEAUDIO=OFF -DSAYVANE_WITH_WAYLAND=OFF
          -DSAYVANE_BUILD_TESTS=OFF -DSAYVANE_BUILD_BENCH=OFF
  RESULT_VARIABLE configured OUTPUT_VARIABLE configureLog ERROR_VARIABLE configureLog)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring without X11 and PulseAudio failed:\n${configureLog}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target sayvane --parallel ${JOBS}
  RESULT_VARIABLE built OUTPUT_VARIABLE buildLog ERROR_VARIABLE buildLog)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building without X11 and PulseAudio failed:\n${buildLog}")
endif()
if(buildLog MATCHES "warning:")
  message(FATAL_ERROR "the build without X11 and PulseAudio has warnings:\n${buildLog}")
endif()

execute_process(
  COMMAND ${BINARY_DIR}/bin/sayvane --check
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
message(STATUS "sayvane --check (exit ${status}):\n${out}")
if(NOT status MATCHES "^[01]$")
  message(FATAL_ERROR "sayvane --check did not run to its end: ${status}\n${err}")
endif()

set(expected
  "keys: none — this build has no X11 support"
  "paste: none — this build has no X11 support"
  "clipboard: none — this build has no X11 support"
  "permissions: none — this build has no X11 support"
  "audio: none — this build has no PulseAudio support"
  "global keys: unavailable"
  "dictation: not possible yet")
foreach(line IN LISTS expected)
  string(FIND "${out}" "\n${line}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "missing from sayvane --check: ${line}")
  endif()
endforeach()
