# Checks where platform code, and the engine's header, may appear in the tree
# (run by CTest with -DSOURCE_DIR=<the source tree>):
#   - X11 and xcb headers only in the X11 backend folders (src/system/x11,
#     and the tests' X11 clients and kit in tests/support/x11);
#   - libpulse headers only in the PulseAudio backend folder (src/audio/pulse);
#   - the kernel's input headers only in the evdev and uinput backend
#     folders (src/system/evdev, src/system/uinput), the tests' pipe
#     keyboards (tests/support/evdev) and the evdev source's own tests;
#   - libwayland's headers only in the Wayland backend folder
#     (src/system/wayland) and the tests' Wayland clients (tests/support/wayland);
#   - QClipboard only in the clipboard backends (src/system/<backend>/*Clipboard.*)
#     and the tests' X11 clients;
#   - Qt's platform name asked for only where the session is detected
#     (src/system/Session.cpp);
#   - src/system, whose backends know nothing of sound, includes nothing
#     from src/audio (the platform layer, src/platform, brings the two
#     together);
#   - the windows (src/ui) drive the engine through EngineControl and find
#     its server with WhisperServerLocator: they never include WhisperEngine.h;
#   - the X11, libpulse and libwayland libraries linked only where those
#     backends are built;
#   - the program (src) reads no test environment variable (SAYVANE_TEST_…)
#     and has no …ForTesting function: tests reach it from their own side.
# Each rule lists the files that break it; any such file fails the check.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.in
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)
file(GLOB_RECURSE lists RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/src/CMakeLists.txt ${SOURCE_DIR}/src/*/CMakeLists.txt
  ${SOURCE_DIR}/src/*.cmake ${SOURCE_DIR}/tests/*/CMakeLists.txt ${SOURCE_DIR}/bench/*/CMakeLists.txt)
# The top-level pattern also walks build trees inside the source tree, whose
# files come and go while other tests configure builds there.
list(FILTER lists INCLUDE REGEX "^(CMakeLists\\.txt|(src|tests|bench)/.*)$")

set(failures 0)

# check(<name> <files> <pattern> <allowed path regex>)
function(check name files pattern allowed)
  set(offenders)
  foreach(path IN LISTS files)
    if(path MATCHES "${allowed}")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${path} hits REGEX "${pattern}")
    if(hits)
      list(APPEND offenders ${path})
    endif()
  endforeach()
  if(offenders)
    list(JOIN offenders "\n  " text)
    message(SEND_ERROR "${name}:\n  ${text}")
  else()
    message(STATUS "${name}: ok")
  endif()
endfunction()

check("X11 headers outside the X11 backend folders" "${sources}"
  "#[ \t]*include[ \t]*[<\"](X11|xcb)/" "^(src/system/x11|tests/support/x11)/")
check("kernel input headers outside the evdev and uinput backend folders" "${sources}"
  "#[ \t]*include[ \t]*[<\"]linux/(input|uinput)"
  "^((src/system/evdev|src/system/uinput|tests/support/evdev)/|tests/system/Evdev[A-Za-z]*Test\\.cpp$)")
check("libwayland headers outside the Wayland backend folder" "${sources}"
  "#[ \t]*include[ \t]*[<\"]wayland-" "^(src/system/wayland|tests/support/wayland)/")
check("libpulse headers outside the PulseAudio backend folder" "${sources}"
  "#[ \t]*include[ \t]*[<\"]pulse/" "^src/audio/pulse/")
check("QClipboard outside the clipboard backends" "${sources}"
  "QClipboard" "^(src/system/[^/]+/[^/]*Clipboard\\.(h|cpp)|tests/support/x11/.*)$")
check("Qt's platform name asked for outside the session's detection" "${sources}"
  "platformName[ \t]*\\(" "^src/system/Session\\.cpp$")
set(system_sources ${sources})
list(FILTER system_sources INCLUDE REGEX "^src/system/")
check("src/audio included by src/system" "${system_sources}"
  "#[ \t]*include[ \t]*[<\"]([.][.]/)*audio/" "^$")
set(ui_sources ${sources})
list(FILTER ui_sources INCLUDE REGEX "^src/ui/")
check("WhisperEngine.h included by the windows" "${ui_sources}"
  "#[ \t]*include[ \t]*[<\"]transcription/WhisperEngine\\.h" "^$")
check("the X11 libraries linked outside the X11 backends" "${lists}"
  "PkgConfig::X11LIBS" "^(src/system|tests/support/x11)/CMakeLists.txt$")
check("libpulse linked outside the PulseAudio backend" "${lists}"
  "PkgConfig::PULSE" "^src/audio/CMakeLists.txt$")
check("libwayland linked outside the Wayland backends" "${lists}"
  "PkgConfig::WAYLAND" "^(src/system|tests/support/wayland)/CMakeLists.txt$")
set(program_sources ${sources})
list(FILTER program_sources INCLUDE REGEX "^src/")
check("test hooks in the program (test environment variables, ...ForTesting functions)" "${program_sources}"
  "SAYVANE_TEST_|[A-Za-z]For(Testing|Tests)[ \t]*\\(" "^$")
