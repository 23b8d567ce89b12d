# The Windows program file: a GUI-subsystem program (no console window; the
# MinGW start-up code still calls main), with its icon group, application
# manifest and version block as Windows resources (app/quembrite.rc), and the C and C++
# run-times linked in, so the program needs no MinGW DLL beside it.
# The icon group is made at build time from the same PNGs as the Linux icons
# (resources/icons, painted by quembrite-artgen), with icotool from icoutils.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

find_program(QB_ICOTOOL icotool)
if(NOT QB_ICOTOOL)
  message(FATAL_ERROR "The Windows icon group needs icotool (Debian package icoutils)")
endif()
set(qb_icon_dir ${CMAKE_SOURCE_DIR}/resources/icons)
set(qb_icon ${CMAKE_CURRENT_BINARY_DIR}/windows/quembrite.ico)
# 16, 32 and 48 px as 32-bit images with alpha; 256 px stored as PNG, as
# Windows wants it for its large icons.
add_custom_command(
  OUTPUT ${qb_icon}
  COMMAND ${QB_ICOTOOL} -c -o ${qb_icon} ${qb_icon_dir}/quembrite-16.png ${qb_icon_dir}/quembrite-32.png
          ${qb_icon_dir}/quembrite-48.png --raw=${qb_icon_dir}/quembrite-256.png
  DEPENDS ${qb_icon_dir}/quembrite-16.png ${qb_icon_dir}/quembrite-32.png ${qb_icon_dir}/quembrite-48.png
          ${qb_icon_dir}/quembrite-256.png
  COMMENT "Making the Windows icon group from resources/icons"
  VERBATIM)
add_custom_target(quembrite_icon DEPENDS ${qb_icon})

set(qb_rc ${CMAKE_SOURCE_DIR}/app/quembrite.rc)
# The properties belong to the folder that defines the program.
set_source_files_properties(${qb_rc} DIRECTORY ${CMAKE_SOURCE_DIR}/app PROPERTIES
  OBJECT_DEPENDS "${qb_icon};${CMAKE_SOURCE_DIR}/app/quembrite.manifest"
  INCLUDE_DIRECTORIES "${CMAKE_CURRENT_BINARY_DIR}/windows;${CMAKE_SOURCE_DIR}/app"
  COMPILE_DEFINITIONS "QB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};QB_VERSION_MINOR=${PROJECT_VERSION_MINOR}")
target_sources(quembrite PRIVATE ${qb_rc})
add_dependencies(quembrite quembrite_icon)
set_target_properties(quembrite PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(quembrite PRIVATE -static)
