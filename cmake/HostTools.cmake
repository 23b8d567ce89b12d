# Cross builds: the generators (resource embedder, sound generator) run on
# the build machine, so they come from a native build tree of this project,
# named by QB_HOST_TOOLS (scripts/build-windows.sh makes it). The cross build
# embeds with that kiln-embed and ships that build's Gemmolia.fev, so the
# Windows program's art and sound project are byte for byte the Linux ones.
set(QB_HOST_TOOLS "" CACHE PATH "Native build tree whose bin/ holds kiln-embed and Gemmolia.fev")
foreach(qb_host_file kiln-embed Gemmolia.fev)
  if(NOT EXISTS "${QB_HOST_TOOLS}/bin/${qb_host_file}")
    message(FATAL_ERROR "Cross build: ${QB_HOST_TOOLS}/bin/${qb_host_file} is missing; "
                        "build the native tools first and pass their tree as QB_HOST_TOOLS")
  endif()
endforeach()

add_executable(kiln-embed IMPORTED GLOBAL)
set_target_properties(kiln-embed PROPERTIES IMPORTED_LOCATION "${QB_HOST_TOOLS}/bin/kiln-embed")

set(GEMMOLIA_FEV ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Gemmolia.fev)
add_custom_command(
  OUTPUT ${GEMMOLIA_FEV}
  COMMAND ${CMAKE_COMMAND} -E copy "${QB_HOST_TOOLS}/bin/Gemmolia.fev" ${GEMMOLIA_FEV}
  DEPENDS "${QB_HOST_TOOLS}/bin/Gemmolia.fev"
  COMMENT "Taking Gemmolia.fev from the native build"
  VERBATIM)
add_custom_target(gemmolia_fev ALL DEPENDS ${GEMMOLIA_FEV})
set(QB_GEMMOLIA_FEV ${GEMMOLIA_FEV} CACHE INTERNAL "The generated sound project")
