# The Windows program file: a GUI-subsystem program (no console window; the
# MinGW start-up code still calls main), with its icon group, application
# manifest and version block as Windows resources (app/quembrite.rc), and the C and C++
# run-times linked in, so the program needs no MinGW DLL beside it.
# The icon group is made at build time from the same PNGs as the Linux icons
# (resources/icons, painted by quembrite-artgen), with icotool from icoutils
# and ImageMagick's convert for the paletted images.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

find_program(QB_ICOTOOL icotool)
find_program(QB_CONVERT convert)
if(NOT QB_ICOTOOL OR NOT QB_CONVERT)
  message(FATAL_ERROR "The Windows icon group needs icotool (Debian package icoutils) and convert (imagemagick)")
endif()
set(qb_icon_dir ${CMAKE_SOURCE_DIR}/resources/icons)
set(qb_icon_work ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(qb_icon ${qb_icon_work}/quembrite.ico)
# Ten images: 16, 32 and 48 px at 4, 8 and 32 bits per pixel (the paletted
# ones for old displays and remote sessions, reduced to 16 and 256 colours
# with a 1-bit mask), and 256 px stored as PNG, as Windows wants its large
# icons.
set(qb_icon_inputs)
set(qb_icon_args)
foreach(depth 4 8 32)
  list(APPEND qb_icon_args -b ${depth})
  foreach(size 16 32 48)
    set(png ${qb_icon_dir}/quembrite-${size}.png)
    if(depth EQUAL 32)
      list(APPEND qb_icon_args ${png})
    else()
      # One palette entry stays free for the transparent colour.
      if(depth EQUAL 4)
        set(colours 15)
      else()
        set(colours 255)
      endif()
      set(reduced ${qb_icon_work}/quembrite-${size}-${depth}bit.png)
      add_custom_command(
        OUTPUT ${reduced}
        COMMAND ${QB_CONVERT} ${png} -colors ${colours} PNG8:${reduced}
        DEPENDS ${png}
        VERBATIM)
      list(APPEND qb_icon_inputs ${reduced})
      list(APPEND qb_icon_args ${reduced})
    endif()
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${qb_icon}
  COMMAND ${QB_ICOTOOL} -c -o ${qb_icon} ${qb_icon_args} --raw=${qb_icon_dir}/quembrite-256.png
  DEPENDS ${qb_icon_inputs} ${qb_icon_dir}/quembrite-16.png ${qb_icon_dir}/quembrite-32.png
          ${qb_icon_dir}/quembrite-48.png ${qb_icon_dir}/quembrite-256.png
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
# No link time in the PE header, so the same sources give the same program.
target_link_options(quembrite PRIVATE -static -Wl,--no-insert-timestamp)
