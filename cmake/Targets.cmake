# How targets are named and how they see each other's headers.
#
# Libraries are called <namespace>_<name> and always linked through their
# ALIAS <namespace>::<name> (kiln::core, chime::engine, quembrite::sim, ...),
# so a misspelt dependency stops the configuration instead of becoming a
# plain "-l" flag. Executables carry lower-case hyphenated names
# (quembrite, colony-replay, sim-tests, bench-sim-step).
#
# Every header is included by its path from the top of the tree
# ("platform/kiln/core/Random.h", "sim/Colony.h"), but no target sees the
# whole tree: each one gets an include root of its own in the build folder,
# include/<target>/, holding symbolic links to just the folders (or files)
# it owns. A target reaches another's headers only by linking it, so a
# layer that includes a header above it fails to compile.

# qb_library(<namespace> <name> <STATIC|OBJECT|INTERFACE> [sources...])
# Adds the library <namespace>_<name> and its ALIAS <namespace>::<name>.
function(qb_library ns name type)
  set(target ${ns}_${name})
  add_library(${target} ${type} ${ARGN})
  add_library(${ns}::${name} ALIAS ${target})
  if(NOT type STREQUAL "INTERFACE")
    qb_warnings(${target})
  endif()
endfunction()

# qb_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...)
# Gives <target> the include root include/<target>/ in which each <path>
# (a folder or a file, relative to the top of the tree) appears under its
# own name.
# qb_header_as(<target> <scope> <name> <path>): the header at <path> (from
# the top of the tree) is seen by the target, and by those it passes it to,
# as <name>: one include line for a header CMake picks per platform. It
# lives under an include root of its own, after the target's others.
function(qb_header_as target scope name path)
  set(source ${CMAKE_SOURCE_DIR}/${path})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "qb_header_as(${target}): ${path} does not exist")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target}.chosen)
  set(link ${root}/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${link} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

function(qb_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    set(source ${CMAKE_SOURCE_DIR}/${path})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "qb_headers(${target}): ${path} does not exist")
    endif()
    set(link ${root}/${path})
    # A folder link left by an earlier configuration (the target once owned
    # the whole folder, now a file in it) would lead the new link through
    # itself into the source tree, and the link would replace the source file
    # it names: such links are the build tree's own, so they go first.
    string(REPLACE "/" ";" parts "${path}")
    list(POP_BACK parts)
    set(inside ${root})
    foreach(part IN LISTS parts)
      set(inside ${inside}/${part})
      if(IS_SYMLINK ${inside})
        file(REMOVE ${inside})
      endif()
    endforeach()
    if(NOT IS_SYMLINK ${link})
      get_filename_component(parent ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${source} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# qb_objects_again(<name> <target>...)
# An OBJECT library <name> built from the sources the targets list
# themselves, compiled again, seeing the headers each of them sees. The
# caller adds what differs (an optimisation level, instrumentation), so a
# second build of a library never re-lists its sources.
function(qb_objects_again name)
  set(sources)
  foreach(target IN LISTS ARGN)
    get_target_property(own ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS own)
      if(source MATCHES "\\$<")
        message(FATAL_ERROR "qb_objects_again(${name}): ${target} names a source by an expression (${source})")
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}")
      list(APPEND sources "${source}")
    endforeach()
  endforeach()
  add_library(${name} OBJECT ${sources})
  qb_warnings(${name})
  foreach(target IN LISTS ARGN)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  endforeach()
endfunction()
