# How a GoogleTest suite is made: one call a suite executable.
#
# qb_test_suite(<name> <sources>...
#               [LINK <targets>...]         linked privately, besides GTest::gtest_main
#               [HEADERS <paths>...]        tree paths it includes that no library it links owns (qb_headers)
#               [DEFINES <NAME=value>...]   compile definitions, paths to data or programs
#               [DEPENDS <targets>...]      built before it: the programs or files its cases use
#               [PREFIX <prefix>]           put before every case's name ("kit_gfx.")
#               [LABELS <labels>...]        "asan" runs it in the sanitizer tree, "tsan" in the other
#               [ENVIRONMENT <VAR=value>...]
#               [WORKING_DIRECTORY <dir>]   where its cases run (bin/ for those that read Gemmolia.fev)
#               [TIMEOUT <seconds>]         of one case; CTest's preset gives 900
#               [ONE_TEST <name>])          one CTest test for the whole executable instead of one a case
#
# The executable <name> carries the project's warnings. Its cases are found
# after it is built (gtest_discover_tests), each one a CTest test, unless
# ONE_TEST makes the executable a single test: cases that share costly set-up,
# or a suite that carries two labels.
function(qb_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 suite ""
    "PREFIX;WORKING_DIRECTORY;TIMEOUT;ONE_TEST"
    "LINK;HEADERS;DEFINES;DEPENDS;LABELS;ENVIRONMENT")
  add_executable(${name} ${suite_UNPARSED_ARGUMENTS})
  qb_warnings(${name})
  target_link_libraries(${name} PRIVATE ${suite_LINK} GTest::gtest_main)
  if(suite_HEADERS)
    qb_headers(${name} PRIVATE ${suite_HEADERS})
  endif()
  if(suite_DEFINES)
    target_compile_definitions(${name} PRIVATE ${suite_DEFINES})
  endif()
  if(suite_DEPENDS)
    add_dependencies(${name} ${suite_DEPENDS})
  endif()

  set(directory ${CMAKE_CURRENT_BINARY_DIR})
  if(suite_WORKING_DIRECTORY)
    set(directory ${suite_WORKING_DIRECTORY})
  endif()
  set(properties LABELS ENVIRONMENT TIMEOUT)

  if(suite_ONE_TEST)
    add_test(NAME ${suite_ONE_TEST} COMMAND ${name} WORKING_DIRECTORY ${directory})
    foreach(property IN LISTS properties)
      if(suite_${property})
        set_tests_properties(${suite_ONE_TEST} PROPERTIES ${property} "${suite_${property}}")
      endif()
    endforeach()
  else()
    # The discovered cases get their properties through a generated script,
    # which takes one value per property.
    set(values)
    foreach(property IN LISTS properties)
      list(LENGTH suite_${property} count)
      if(count GREATER 1)
        message(FATAL_ERROR "qb_test_suite(${name}): ${property} takes one value when each case is a test; "
          "give ONE_TEST to set more")
      endif()
      if(suite_${property})
        list(APPEND values ${property} ${suite_${property}})
      endif()
    endforeach()
    # A case of a table is named by the table's own name for it, else by its
    # index: CMake's "pretty values" would put a struct's raw bytes, or a
    # comment, into the test's name, and give two cases with equal printouts
    # the same name.
    gtest_discover_tests(${name} TEST_PREFIX "${suite_PREFIX}" WORKING_DIRECTORY ${directory}
      DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ${values})
  endif()
endfunction()
