# How a program of bench/ is made: one call a program.
#
# qb_benchmark(<name> <sources>...
#              [LINK <targets>...]      linked privately: benchmark::benchmark for a Google Benchmark
#              [HEADERS <paths>...]     tree paths it includes that no library it links owns (qb_headers)
#              [DEPENDS <targets>...])  built before it: the programs it runs, the libraries it preloads
#
# <name> is a benchmark, or a bare program a benchmark measures the game
# against; it carries the project's warnings. Benchmarks are run by hand
# (CONTRIBUTING, "Measuring what a player's machine pays"), never by CTest.
function(qb_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 bench "" "" "LINK;HEADERS;DEPENDS")
  add_executable(${name} ${bench_UNPARSED_ARGUMENTS})
  qb_warnings(${name})
  target_link_libraries(${name} PRIVATE ${bench_LINK})
  if(bench_HEADERS)
    qb_headers(${name} PRIVATE ${bench_HEADERS})
  endif()
  if(bench_DEPENDS)
    add_dependencies(${name} ${bench_DEPENDS})
  endif()
endfunction()
