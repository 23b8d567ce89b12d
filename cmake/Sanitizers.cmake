# The sanitizer builds (QB_SANITIZE: "address,undefined" or "thread").
#
# Every target is compiled and linked with the sanitizers, and every program
# also gets SanitizerOptions.cpp: the runtime options and the suppressions it
# starts with, whoever runs it (CTest, a script, a person in build-asan/bin).
# Options given in ASAN_OPTIONS, LSAN_OPTIONS or TSAN_OPTIONS still win.
if(NOT QB_SANITIZE)
  return()
endif()
add_compile_options(-fsanitize=${QB_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=${QB_SANITIZE})

add_library(qb_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
qb_warnings(qb_sanitizer_options)
# Linked into the executables made after this point, not into the libraries,
# so each program holds the options once.
link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:qb_sanitizer_options>")
