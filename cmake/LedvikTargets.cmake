# Shared helpers for the suite's targets.
#
# ledvik_library(NAME <target> DIR <folder> [DEPS ...] [PUBLIC_DEPS ...])
#   Builds every .cpp under <folder>/src into a static library, except files
#   ending in _test.cpp, _fuzz.cpp or _bench.cpp. Headers live under
#   <folder>/include. Tests (*_test.cpp) become one GoogleTest executable
#   "<target>_tests"; benchmarks (*_bench.cpp) one executable each, built
#   with the target `benches`, not by default;
#   fuzz targets (*_fuzz.cpp) one libFuzzer program for the library when
#   LEDVIK_FUZZ is on, started under each target's name (see ledvik_add_fuzzers).
#   MODULES limits the library to those folders under <folder>/src;
#   EXCLUDE_MODULES leaves those folders out (they belong to another target).
#   PRECOMPILE names the headers most of the library's sources spend their
#   compile on: in the fuzz build they are compiled once for the library and
#   once for its fuzz program (see ledvik_precompile).

# Test sources per compiler run; 1 compiles each on its own.
set(LEDVIK_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together as one unit (1: each alone)")
# Library and program sources per compiler run, likewise.
set(LEDVIK_UNITY_BATCH 8 CACHE STRING "Library and program sources compiled together as one unit (1: each alone)")

# ledvik_unity(<target> <batch> SOURCES ...)
#   Compiles the target's sources together, <batch> to a unit: the headers
#   they share are parsed and instantiated once per unit instead of once per
#   file. The units follow the sources' order, so the sources of one folder
#   share a unit. A unit defines LEDVIK_UNITY_ID anew for each source it
#   includes (a source compiled alone has no such macro). Names a source keeps
#   to itself (in an anonymous namespace or `static`) must differ from those
#   of the other sources of its target: a second definition of one name fails
#   the compile, and a second overload of it would join the first.
function(ledvik_unity target batch)
  cmake_parse_arguments(U "" "" "SOURCES" ${ARGN})
  if(NOT batch GREATER 1)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${batch}
    UNITY_BUILD_UNIQUE_ID LEDVIK_UNITY_ID)
  # A source that quiets a warning for good (no push and pop) does so before
  # its headers, for the code they bring: it keeps a compiler run to itself.
  foreach(src IN LISTS U_SOURCES)
    file(STRINGS ${src} quieting REGEX "^#pragma GCC diagnostic (ignored|push)")
    if(quieting MATCHES "ignored" AND NOT quieting MATCHES "push")
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Unoptimised instrumented compiles (the fuzz build) spend about half their
# time in the headers: the record toolkit's schemas are instantiated as they
# are read. Precompiled once a target, a heavy source compiles in about 60% of
# the time. The optimised build gains little from it (its time goes to code
# generation, and each precompiled header is hundreds of megabytes there), so
# only the fuzz build precompiles.
# Every library's sources read the core's results, JSON values and records.
# (Headers a source does not name widen what its unqualified calls can find:
# the shared set stays with what nearly every source includes already.)
set(LEDVIK_SHARED_HEADERS
  ledvik/core/result.hpp ledvik/core/json/value.hpp ledvik/core/records/record.hpp)

# Sources with a precompiled header use it; a target of a few sources
# compiles faster without the extra step.
function(ledvik_precompile target)
  cmake_parse_arguments(P "" "" "HEADERS;SOURCES" ${ARGN})
  list(LENGTH P_SOURCES count)
  if(count LESS 4)
    return()
  endif()
  set(headers "")
  foreach(h IN LISTS LEDVIK_SHARED_HEADERS P_HEADERS)
    if(NOT h MATCHES "^<")
      set(h "<${h}>")
    endif()
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without its build time stamped in, a precompiled header leaves the
    # compiler cache able to reuse what was compiled with it.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
  endif()
endfunction()

# Every benchmark, for `cmake --build build --target benches`.
if(NOT TARGET benches)
  add_custom_target(benches)
endif()

function(ledvik_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wimplicit-fallthrough -Werror)
endfunction()

function(ledvik_collect_sources dir modules excluded out_lib out_tests out_fuzz out_bench)
  if(modules)
    set(all "")
    foreach(m IN LISTS modules)
      file(GLOB_RECURSE some CONFIGURE_DEPENDS ${dir}/src/${m}/*.cpp)
      list(APPEND all ${some})
    endforeach()
  else()
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/src/*.cpp)
  endif()
  foreach(m IN LISTS excluded)
    list(FILTER all EXCLUDE REGEX "^${dir}/src/${m}/")
  endforeach()
  set(lib "")
  set(tests "")
  set(fuzz "")
  set(bench "")
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz ${f})
    elseif(f MATCHES "_bench\\.cpp$")
      list(APPEND bench ${f})
    else()
      list(APPEND lib ${f})
    endif()
  endforeach()
  set(${out_lib} ${lib} PARENT_SCOPE)
  set(${out_tests} ${tests} PARENT_SCOPE)
  set(${out_fuzz} ${fuzz} PARENT_SCOPE)
  set(${out_bench} ${bench} PARENT_SCOPE)
endfunction()

function(ledvik_add_tests target)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${target} ${T_SOURCES})
  # The test sources compile together, LEDVIK_TEST_UNITY_BATCH to a unit: the
  # headers they share are parsed and instantiated once per unit instead of
  # once per file. Each source keeps its own names apart by putting them in
  # `namespace { namespace LEDVIK_UNITY_ID { ... } }`; the unit defines
  # LEDVIK_UNITY_ID anew for each source it includes, and a source compiled
  # alone simply has a namespace of that name inside its anonymous one. A name
  # written relative to a nearby namespace (`testing::`) is spelled out where
  # another source's headers would give it a closer meaning.
  ledvik_unity(${target} ${LEDVIK_TEST_UNITY_BATCH} SOURCES ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  ledvik_warnings(${target})
  # Test code may compare signed and unsigned literals freely.
  target_compile_options(${target} PRIVATE -Wno-sign-conversion -Wno-conversion)
  target_compile_definitions(${target} PRIVATE LEDVIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LEDVIK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# ledvik_add_fuzzers(<library> DIR <folder> SOURCES <*_fuzz.cpp ...> DEPS ...)
#   Links all of a library's fuzz targets into one libFuzzer program,
#   <library>_fuzzers, with a link to it in the programs' folder named after
#   each target: the name it is started under picks the target. Linked one by
#   one, each target would carry its own copy of the instrumented library
#   (hundreds of megabytes apiece). Each target's entry points are renamed as
#   it compiles, so its source is written as for a program of its own. A
#   phony target of the same name builds the program and its link.
function(ledvik_add_fuzzers library)
  cmake_parse_arguments(F "" "DIR" "SOURCES;DEPS;PRECOMPILE" ${ARGN})
  if(NOT F_SOURCES)
    return()
  endif()
  set(program ${library}_fuzzers)
  set(declarations "")
  set(entries "")
  set(names "")
  foreach(fz IN LISTS F_SOURCES)
    get_filename_component(fname ${fz} NAME_WE)
    set_source_files_properties(${fz} PROPERTIES COMPILE_DEFINITIONS
      "LLVMFuzzerTestOneInput=ledvik_fuzz_one_${fname};LLVMFuzzerInitialize=ledvik_fuzz_init_${fname}")
    string(APPEND declarations
      "int ledvik_fuzz_one_${fname}(const std::uint8_t*, std::size_t);\n"
      "__attribute__((weak)) int ledvik_fuzz_init_${fname}(int*, char***);\n")
    string(APPEND entries "    {\"${fname}\", ledvik_fuzz_one_${fname}, ledvik_fuzz_init_${fname}},\n")
    list(APPEND names ${fname})
  endforeach()
  set(chooser ${CMAKE_CURRENT_BINARY_DIR}/${program}_chooser.cpp)
  file(WRITE ${chooser}.in
"// Made by the build: picks the fuzz target this program was started as.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern \"C\" {
${declarations}}

namespace {

struct Target {
  const char* name;
  int (*one)(const std::uint8_t*, std::size_t);
  int (*init)(int*, char***);
};

const Target targets[] = {
${entries}};

const Target* chosen = nullptr;

}  // namespace

extern \"C\" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string_view self = (*argv)[0];
  if (const auto slash = self.rfind('/'); slash != std::string_view::npos) self.remove_prefix(slash + 1);
  for (const Target& target : targets) {
    if (self == target.name) chosen = &target;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, \"%.*s is started by the name of one of its targets:\", static_cast<int>(self.size()), self.data());
    for (const Target& target : targets) std::fprintf(stderr, \" %s\", target.name);
    std::fprintf(stderr, \"\\n\");
    std::exit(2);
  }
  return chosen->init != nullptr ? chosen->init(argc, argv) : 0;
}

extern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return chosen->one(data, size);
}
")
  configure_file(${chooser}.in ${chooser} COPYONLY)
  add_executable(${program} ${F_SOURCES} ${chooser})
  target_link_libraries(${program} PRIVATE ${F_DEPS})
  target_include_directories(${program} PRIVATE ${F_DIR}/src)
  target_compile_options(${program} PRIVATE -fsanitize=fuzzer)
  target_link_options(${program} PRIVATE -fsanitize=fuzzer)
  ledvik_precompile(${program} SOURCES ${F_SOURCES} HEADERS ${F_PRECOMPILE})
  foreach(fname IN LISTS names)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${program} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${fname})
    add_custom_target(${fname} DEPENDS ${program})
  endforeach()
endfunction()

function(ledvik_library)
  cmake_parse_arguments(L "" "NAME;DIR" "DEPS;PUBLIC_DEPS;TEST_DEPS;MODULES;EXCLUDE_MODULES;PRECOMPILE" ${ARGN})
  ledvik_collect_sources(${L_DIR} "${L_MODULES}" "${L_EXCLUDE_MODULES}" lib tests fuzz bench)
  if(NOT lib)
    # A library whose modules are still to come links as an empty archive.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${L_NAME}_placeholder.cpp)
    file(WRITE ${placeholder} "// ${L_NAME} has no sources yet.\n")
    set(lib ${placeholder})
  endif()
  add_library(${L_NAME} STATIC ${lib})
  ledvik_unity(${L_NAME} ${LEDVIK_UNITY_BATCH} SOURCES ${lib})
  if(LEDVIK_UNITY_BATCH GREATER 1)
    # Included into a unit, a source reads to GCC as a header: a class of its
    # own with a member of a type kept to the source would be warned of as if
    # other sources could see the class.
    target_compile_options(${L_NAME} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_include_directories(${L_NAME} PUBLIC ${L_DIR}/include PRIVATE ${L_DIR}/src)
  target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC_DEPS} PRIVATE ${L_DEPS})
  ledvik_warnings(${L_NAME})
  ledvik_add_tests(${L_NAME}_tests SOURCES ${tests} DEPS ${L_NAME} ${L_DEPS} ${L_TEST_DEPS})
  if(TARGET ${L_NAME}_tests)
    target_include_directories(${L_NAME}_tests PRIVATE ${L_DIR}/src)
  endif()
  foreach(b IN LISTS bench)
    get_filename_component(bname ${b} NAME_WE)
    # Benchmarks are run by hand, not by the tests: `--target benches` (or a
    # benchmark's own name) builds them.
    add_executable(${bname} EXCLUDE_FROM_ALL ${b})
    add_dependencies(benches ${bname})
    target_link_libraries(${bname} PRIVATE ${L_NAME} ${L_DEPS} ${L_TEST_DEPS})
    target_include_directories(${bname} PRIVATE ${L_DIR}/src)
  endforeach()
  if(LEDVIK_FUZZ)
    # The library is what the fuzz targets explore: give it their coverage
    # counters, or the fuzzer sees only the few lines of the target itself.
    target_compile_options(${L_NAME} PRIVATE -fsanitize=fuzzer-no-link)
    # The core's own sources define what the shared headers declare (and
    # their names would shadow its own), so it compiles without them.
    if(NOT L_NAME STREQUAL ledvik_core)
      ledvik_precompile(${L_NAME} SOURCES ${lib} HEADERS ${L_PRECOMPILE})
    endif()
    ledvik_add_fuzzers(${L_NAME} DIR ${L_DIR} SOURCES ${fuzz} DEPS ${L_NAME} ${L_DEPS} PRECOMPILE ${L_PRECOMPILE})
  endif()
endfunction()

# ledvik_program(NAME <id> NAMESPACE <c++ namespace> [EXECUTABLE <name>] [DIST <folder>]
#                [DEPS ...] [TEST_DEPS ...] [PRECOMPILE ...])
#   One program of the suite, called from apps/<folder>/CMakeLists.txt:
#   src/ (start-up, command table, thin command bodies) becomes the library
#   <id>_app that tests call, on the program kit; ui/ (when it has a
#   package.json) is built into dist-<folder> (or DIST) and embedded as
#   <namespace>::embedded_assets(); main.cpp becomes the executable
#   ledvik_<id>, or EXECUTABLE where the deliverable has a name of its own.
#   The src/ folder is never published as an include root: only the
#   program's own targets see it.
function(ledvik_program)
  cmake_parse_arguments(P "" "NAME;NAMESPACE;EXECUTABLE;DIST" "DEPS;TEST_DEPS;PRECOMPILE" ${ARGN})
  if(NOT P_EXECUTABLE)
    set(P_EXECUTABLE ledvik_${P_NAME})
  endif()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH workspace ${CMAKE_SOURCE_DIR} ${dir})
  get_filename_component(folder ${dir} NAME)
  if(NOT P_DIST)
    set(P_DIST dist-${folder})
  endif()
  ledvik_library(NAME ${P_NAME}_app DIR ${dir}
    PUBLIC_DEPS ledvik_program_kit ledvik_papers ledvik_platform ledvik_core ${P_DEPS}
    TEST_DEPS ${P_TEST_DEPS}
    PRECOMPILE ledvik/program_kit/command_table.hpp ledvik/program_kit/arguments.hpp
               ledvik/platform/shell/command_bridge.hpp ${P_PRECOMPILE})
  # The command table names each command's argument list after the command
  # (and the shared ones after their argument): names the command bodies use
  # for their own functions and variables. It keeps a compiler run to itself.
  if(EXISTS ${dir}/src/commands/command_table.cpp)
    set_source_files_properties(${dir}/src/commands/command_table.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  if(EXISTS ${dir}/ui/package.json)
    ledvik_embed_ui(TARGET ${P_NAME}_app
      WORKSPACE ${workspace}/ui
      UI_DIR ${dir}/ui
      DIST ${P_DIST}
      NAMESPACE ${P_NAMESPACE}
      FUNCTION embedded_assets)
  endif()
  add_executable(${P_EXECUTABLE} ${dir}/main.cpp)
  target_link_libraries(${P_EXECUTABLE} PRIVATE ${P_NAME}_app)
  target_include_directories(${P_EXECUTABLE} PRIVATE ${dir}/src)
  ledvik_warnings(${P_EXECUTABLE})
  add_dependencies(programs ${P_EXECUTABLE})
endfunction()
