# cmake -DARCHIVE=whisper.cpp-X.tar.gz -DOUT=folder [-DC_LAUNCHER=ccache -DCXX_LAUNCHER=ccache] -P BuildEngine.cmake
#
# Builds whisper-server from a whisper.cpp release archive the way Sayvane's
# install script does (static, OpenMP off) and leaves OUT/bin/whisper-server
# and the archive's test models in OUT/models.
if(NOT EXISTS "${ARCHIVE}")
  message(FATAL_ERROR
    "The engine tests need the whisper.cpp release archive, and it is missing:\n  ${ARCHIVE}\n"
    "Put a copy of shared/ (engine/whisper.cpp-1.9.3.tar.gz) beside the repository, or configure with "
    "-DSAYVANE_WHISPER_ARCHIVE=/path/to/whisper.cpp-1.9.3.tar.gz")
endif()
if(EXISTS "${ARCHIVE}.sha256")
  file(READ "${ARCHIVE}.sha256" expected)
  string(REGEX MATCH "[0-9a-fA-F]+" expected "${expected}")
  file(SHA256 "${ARCHIVE}" actual)
  string(TOLOWER "${expected}" expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${ARCHIVE} does not match its .sha256 file (${actual}); refusing to build it")
  endif()
endif()

set(work "${OUT}/work")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf "${ARCHIVE}" WORKING_DIRECTORY "${work}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "Could not unpack ${ARCHIVE}")
endif()
file(GLOB source LIST_DIRECTORIES true "${work}/whisper.cpp-*")
if(NOT IS_DIRECTORY "${source}")
  message(FATAL_ERROR "${ARCHIVE} holds no whisper.cpp-* folder")
endif()

set(launchers)
if(C_LAUNCHER)
  list(APPEND launchers -DCMAKE_C_COMPILER_LAUNCHER=${C_LAUNCHER})
endif()
if(CXX_LAUNCHER)
  list(APPEND launchers -DCMAKE_CXX_COMPILER_LAUNCHER=${CXX_LAUNCHER})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${source}" -B "${work}/build" -DCMAKE_BUILD_TYPE=Release
          -DGGML_OPENMP=OFF -DBUILD_SHARED_LIBS=OFF -DWHISPER_BUILD_TESTS=OFF
          -DWHISPER_SDL2=OFF -DWHISPER_CURL=OFF -DWHISPER_FFMPEG=OFF ${launchers}
  OUTPUT_FILE "${OUT}/configure.log" ERROR_FILE "${OUT}/configure.log" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "Configuring whisper.cpp failed; see ${OUT}/configure.log")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build "${work}/build" --target whisper-server -j 6
  OUTPUT_FILE "${OUT}/build.log" ERROR_FILE "${OUT}/build.log" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "Building whisper-server failed; see ${OUT}/build.log")
endif()

file(REMOVE_RECURSE "${OUT}/models")
file(GLOB models "${source}/models/for-tests-ggml-*.bin")
file(COPY ${models} DESTINATION "${OUT}/models")
file(COPY "${work}/build/bin/whisper-server" DESTINATION "${OUT}/bin.new")
file(REMOVE_RECURSE "${OUT}/bin")
file(RENAME "${OUT}/bin.new" "${OUT}/bin")
file(REMOVE_RECURSE "${work}")
