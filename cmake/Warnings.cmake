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
