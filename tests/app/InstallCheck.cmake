# Installs the build into a fresh prefix and checks what lands there: the
# game, its sound project, the icons and a desktop entry that starts the game
# in the folder holding the sound project.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty dir> [-DVALIDATE=<desktop-file-validate>] -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(expected
  bin/quembrite
  share/quembrite/Gemmolia.fev
  share/applications/quembrite.desktop
  share/icons/hicolor/16x16/apps/quembrite.png
  share/icons/hicolor/32x32/apps/quembrite.png
  share/icons/hicolor/48x48/apps/quembrite.png
  share/icons/hicolor/256x256/apps/quembrite.png)
foreach(f IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND test -x "${PREFIX}/bin/quembrite" RESULT_VARIABLE notExecutable)
if(notExecutable)
  message(FATAL_ERROR "bin/quembrite is not executable")
endif()
file(SIZE "${PREFIX}/share/quembrite/Gemmolia.fev" fevSize)
file(SIZE "${BUILD_DIR}/bin/Gemmolia.fev" builtSize)
if(NOT fevSize EQUAL builtSize OR fevSize EQUAL 0)
  message(FATAL_ERROR "installed Gemmolia.fev (${fevSize} bytes) is not the built one (${builtSize} bytes)")
endif()

# Each icon is a PNG of its folder's size: the width and height stand in the
# IHDR chunk at bytes 16 to 23.
foreach(size 16 32 48 256)
  set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/quembrite.png")
  file(READ "${icon}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 magic)
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT w EQUAL size OR NOT h EQUAL size)
    message(FATAL_ERROR "${icon} is not a ${size} by ${size} PNG (magic ${magic}, ${w} by ${h})")
  endif()
endforeach()

# The desktop entry names this prefix: the program it starts and the folder
# it starts it in, where Gemmolia.fev is.
file(STRINGS "${PREFIX}/share/applications/quembrite.desktop" lines)
set(exec "")
set(path "")
set(icon "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Exec=(.*)$")
    set(exec "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Path=(.*)$")
    set(path "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Icon=(.*)$")
    set(icon "${CMAKE_MATCH_1}")
  endif()
endforeach()
string(REGEX REPLACE "^\"(.*)\"$" "\\1" execPath "${exec}")
if(NOT execPath STREQUAL "${PREFIX}/bin/quembrite")
  message(FATAL_ERROR "Exec= is '${exec}', expected the installed ${PREFIX}/bin/quembrite")
endif()
if(NOT path STREQUAL "${PREFIX}/share/quembrite" OR NOT EXISTS "${path}/Gemmolia.fev")
  message(FATAL_ERROR "Path= is '${path}', expected ${PREFIX}/share/quembrite, which holds Gemmolia.fev")
endif()
if(NOT icon STREQUAL "quembrite")
  message(FATAL_ERROR "Icon= is '${icon}', expected the themed name quembrite")
endif()

if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/quembrite.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "error:")
    message(FATAL_ERROR "desktop-file-validate rejects the entry (${rc}):\n${out}${err}")
  endif()
endif()
# Started as the desktop entry starts it (in Path=, by the Exec= program),
# and from a terminal in the home folder, the installed game finds its sound
# project and draws its first frame. SDL's offscreen video driver needs no
# display; the kit ends after that frame.
if(RUN_GAME)
  set(home "${PREFIX}-home")
  file(REMOVE_RECURSE "${home}")
  file(MAKE_DIRECTORY "${home}")
  foreach(start IN ITEMS "${path}" "${home}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env HOME=${home} SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                            KILN_EXIT_AFTER_FIRST_FRAME=1 "${execPath}"
                    WORKING_DIRECTORY "${start}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 60)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the installed game, started in ${start}, ended with ${rc}:\n${out}${err}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${home}")
endif()
message(STATUS "installed into ${PREFIX}: ${expected}")
