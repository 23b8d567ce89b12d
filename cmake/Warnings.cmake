# The warnings every first-party target is built with (see CONTRIBUTING.md
# for why this set and not more). Third-party headers come in as system
# headers, so their warnings stay out of the way.
option(QB_WARNINGS_AS_ERRORS "Turn compiler warnings into errors (CI builds with it on)" OFF)

set(QB_WARNING_FLAGS
  -Wall
  -Wextra
  -Wpedantic
  -Wnon-virtual-dtor
  -Wshadow
  -Wold-style-cast
)

# qb_warnings(<target>): the project's warning set on <target>'s own sources.
function(qb_warnings target)
  target_compile_options(${target} PRIVATE ${QB_WARNING_FLAGS})
  if(QB_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# qb_conversion_warnings(<target>): also every implicit conversion that may
# change a value or its sign. The game's own libraries are held to it; the
# kit, the engine, the tools and the tests are not yet (CONTRIBUTING.md).
function(qb_conversion_warnings target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
