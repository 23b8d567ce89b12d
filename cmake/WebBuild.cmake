# The browser build (emscripten): what the rest of the tree expects from the
# system, provided for the web, and the page's link settings. Does nothing in
# a desktop build. scripts/build-web.sh configures it with
#   QB_WEB_SDL2   SDL2 built for the web (include/, lib/libSDL2.a)
#   QB_WEB_VORBIS libogg and libvorbis built for the web (scripts/vorbis-libs.sh)
#   QB_HOST_BIN   the desktop build's bin/: kiln-embed, Gemmolia.fev, music-split
# The generators run on the host; their outputs (the embedded art, the sound
# project) are the desktop's, byte for byte.
if(NOT EMSCRIPTEN)
  return()
endif()
set(QB_WEB ON)
set(QB_WEB_SDL2 "" CACHE PATH "SDL2 built for the web")
set(QB_WEB_VORBIS "" CACHE PATH "libogg and libvorbis built for the web")
set(QB_HOST_BIN "" CACHE PATH "The desktop build's bin/ folder (kiln-embed, Gemmolia.fev)")
foreach(need IN ITEMS ${QB_WEB_SDL2}/lib/libSDL2.a ${QB_WEB_VORBIS}/lib/pkgconfig/vorbis.pc ${QB_HOST_BIN}/kiln-embed
                     ${QB_HOST_BIN}/Gemmolia.fev ${QB_HOST_BIN}/music-split)
  if(NOT EXISTS ${need})
    message(FATAL_ERROR "web build: ${need} is missing (run scripts/build-web.sh)")
  endif()
endforeach()

# pkg-config descriptions of the web's SDL2 and of the GL the kit draws with
# there (the browser's WebGL 2 behind emscripten's GL ES 3.0 headers: nothing
# to link, so the epoxy entry is empty), libogg's and libvorbis's.
set(qb_pc ${CMAKE_BINARY_DIR}/web-pkgconfig)
file(WRITE ${qb_pc}/sdl2.pc "Name: sdl2\nDescription: SDL2 for the web\nVersion: 2.26.5\n"
     "Cflags: -I${QB_WEB_SDL2}/include/SDL2 -I${QB_WEB_SDL2}/include\nLibs: ${QB_WEB_SDL2}/lib/libSDL2.a\n")
file(WRITE ${qb_pc}/epoxy.pc "Name: epoxy\nDescription: WebGL 2 through GL ES 3.0\nVersion: 1.5\nCflags:\nLibs:\n")
file(WRITE ${qb_pc}/vorbis.pc "Name: vorbis\nDescription: libvorbis for the web\nVersion: 1.3.7\n"
     "Cflags: -I${QB_WEB_VORBIS}/include\nLibs: ${QB_WEB_VORBIS}/lib/libvorbis.a\n")
file(WRITE ${qb_pc}/ogg.pc "Name: ogg\nDescription: libogg for the web\nVersion: 1.3.5\n"
     "Cflags: -I${QB_WEB_VORBIS}/include\nLibs: ${QB_WEB_VORBIS}/lib/libogg.a\n")
set(ENV{PKG_CONFIG_LIBDIR} ${qb_pc})
set(ENV{PKG_CONFIG_PATH} "")

# The header-only libraries come from the system's packages; only their own
# folders are put on the path, never /usr/include itself.
set(qb_shim ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${qb_shim})
file(CREATE_LINK /usr/include/glm ${qb_shim}/glm SYMBOLIC)
set(STB_INCLUDE_DIR /usr/include/stb CACHE PATH "stb headers" FORCE)
add_library(glm::glm INTERFACE IMPORTED GLOBAL)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${qb_shim})

add_executable(kiln-embed IMPORTED GLOBAL)
set_target_properties(kiln-embed PROPERTIES IMPORTED_LOCATION ${QB_HOST_BIN}/kiln-embed)
# The sound project is the host's; the game's data file packs it.
add_custom_target(gemmolia_fev)

set(QB_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(QB_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# Once the tree is read: the game becomes quembrite.js + quembrite.wasm, a
# factory the page calls (createQuembrite) once it has started fetching the
# program and the sound project; scripts/build-web.sh puts them, the page in
# web/ and the sound project's two parts (the desktop's Gemmolia.fev) together
# under names that carry their content's hash. colony-replay becomes a
# program for Node.
function(qb_web_link)
  set(site ${CMAKE_BINARY_DIR}/site)
  file(MAKE_DIRECTORY ${site})
  # SDL's audio calls these from JavaScript; the linker would drop them.
  file(WRITE ${CMAKE_BINARY_DIR}/web-library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  set_target_properties(quembrite PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
  # The sound project in two parts: what the title needs (quembrite.data),
  # and the music, which the page fetches after it (music.data, its place
  # in the file in music-range.txt: see platform/chime/LateBytes.h).
  add_custom_command(OUTPUT ${site}/quembrite.data ${site}/music.data ${site}/music-range.txt
    DEPENDS ${QB_HOST_BIN}/Gemmolia.fev ${QB_HOST_BIN}/music-split
    COMMAND ${QB_HOST_BIN}/music-split ${QB_HOST_BIN}/Gemmolia.fev ${site}/quembrite.data ${site}/music.data
            > ${site}/music-range.txt
    VERBATIM)
  add_custom_target(quembrite_data DEPENDS ${site}/quembrite.data ${site}/music.data ${site}/music-range.txt)
  add_dependencies(quembrite quembrite_data)
  # The page hands the sound project to the file system before main runs
  # (a run dependency), and writes the music into it when it comes.
  target_link_options(quembrite PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sMODULARIZE=1 -sEXPORT_NAME=createQuembrite -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=[addRunDependency,removeRunDependency,FS]"
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-funcs.json)
  # The music's decoding cost in WebAssembly (bench/chime/DecodeFigure.cpp), for Node.
  add_executable(bench-chime-decode-figure ${CMAKE_SOURCE_DIR}/bench/chime/DecodeFigure.cpp)
  qb_warnings(bench-chime-decode-figure)
  qb_headers(bench-chime-decode-figure PRIVATE bench/chime/DecodeStems.h)
  target_link_libraries(bench-chime-decode-figure PRIVATE chime::project)
  set_target_properties(bench-chime-decode-figure PROPERTIES SUFFIX ".js")
  target_link_options(bench-chime-decode-figure PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
    -sWASM_ASYNC_COMPILATION=0)
  if(TARGET colony-replay)
    set_target_properties(colony-replay PROPERTIES SUFFIX ".js")
    # Node has fetch, which the loader would try on a file path: compile at once.
    target_link_options(colony-replay PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
      -sWASM_ASYNC_COMPILATION=0)
  endif()
  foreach(page index.html page.css page.js)
    configure_file(${CMAKE_SOURCE_DIR}/web/${page} ${site}/${page} COPYONLY)
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/resources/icons/quembrite-32.png ${site}/icon.png COPYONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qb_web_link)
