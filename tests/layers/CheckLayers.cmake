# Checks that each layer of the tree includes only what stands below it:
#   cmake -DROOT=<top of the tree> [-DONLY=<folder;...>] -P CheckLayers.cmake
# Every #include of every C++ file under a layer's folder is held against the
# layer's rule: a quoted include must start with one of its allowed paths, and
# an angle include must not name a library kept out of it (SDL, OpenGL, stb).
# Prints each breach as "file:line: ..." and fails if there is any.
#
#   platform/kiln/core  itself                  no SDL, no OpenGL
#   platform/kiln/gfx   kit core                OpenGL through epoxy
#   platform/kiln/app   the whole kit           SDL and OpenGL
#   platform/kiln/png   itself                  zlib; no SDL, no OpenGL (tools and tests only)
#   platform/chime      itself                  SDL (its output device), libvorbis (the music's
#                                               decoder), no stb
#   sim                 kit core                no SDL, no OpenGL, no stb
#   render              sim, kit core and gfx   no SDL, no direct OpenGL
#   audio               chime, kit core         no SDL, no OpenGL
#   app                 everything above, never tests/, tools/ or bench/
# The build already keeps a library from the headers of targets it does not
# link (cmake/Targets.cmake); this also holds the rules that linking allows
# but the layers do not, and system headers the build cannot hide.
cmake_minimum_required(VERSION 3.25)
if(ROOT)
  get_filename_component(ROOT "${ROOT}" ABSOLUTE)
endif()
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<top of the tree> -P CheckLayers.cmake")
endif()

set(breaches 0)
set(checked 0)

# check_layer(<folder> ALLOWED <quoted prefixes>... [FORBIDDEN <angle prefixes>...])
function(check_layer folder)
  if(ONLY AND NOT folder IN_LIST ONLY)
    return()
  endif()
  cmake_parse_arguments(rule "" "" "ALLOWED;FORBIDDEN" ${ARGN})
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  set(found 0)
  if(NOT sources)
    message("${folder}: no C++ files under ${ROOT}")
    set(found 1)
  endif()
  list(LENGTH sources count)
  math(EXPR total "${checked} + ${count}")
  set(checked ${total} PARENT_SCOPE)
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(header "${CMAKE_MATCH_1}")
        set(ok FALSE)
        foreach(prefix IN LISTS rule_ALLOWED)
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        if(NOT ok)
          string(REPLACE ";" ", " list "${rule_ALLOWED}")
          message("${source}:${number}: includes \"${header}\", but ${folder}/ may include only ${list}")
          math(EXPR found "${found} + 1")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        foreach(prefix IN LISTS rule_FORBIDDEN)
          string(FIND "${header}" "${prefix}" at)
          if(at EQUAL 0)
            message("${source}:${number}: includes <${header}>, but ${folder}/ is kept free of ${prefix}")
            math(EXPR found "${found} + 1")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  math(EXPR total "${breaches} + ${found}")
  set(breaches ${total} PARENT_SCOPE)
endfunction()

set(windowing SDL epoxy/ GL/)
check_layer(platform/kiln/core ALLOWED platform/kiln/core/ FORBIDDEN ${windowing} stb)
check_layer(platform/kiln/gfx ALLOWED platform/kiln/core/ platform/kiln/gfx/)
check_layer(platform/kiln/app ALLOWED platform/kiln/)
check_layer(platform/kiln/png ALLOWED platform/kiln/png/ FORBIDDEN ${windowing} stb)
check_layer(platform/chime ALLOWED platform/chime/ FORBIDDEN epoxy/ GL/ stb)
check_layer(sim ALLOWED sim/ platform/kiln/core/ FORBIDDEN ${windowing} stb)
check_layer(render ALLOWED render/ sim/ platform/kiln/core/ platform/kiln/gfx/ FORBIDDEN ${windowing} stb)
check_layer(audio ALLOWED audio/ platform/chime/ platform/kiln/core/ FORBIDDEN ${windowing} stb)
check_layer(app ALLOWED app/ render/ sim/ audio/ resources/ platform/kiln/ platform/chime/)

if(breaches GREATER 0)
  message(FATAL_ERROR "${breaches} include(s) reach outside their layer")
endif()
message(STATUS "layers: the includes of ${checked} files keep to their layers")
