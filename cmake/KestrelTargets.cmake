# Target helpers shared by every Kestrel library, module, program and test.
include(GenerateExportHeader)

set(KESTREL_BIN_DIR "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${KESTREL_BIN_DIR}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${KESTREL_BIN_DIR}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# kestrel_add_subdirectories(<dir>...): adds each folder of the current one; a folder without a
# CMakeLists.txt stops the configuration.
function(kestrel_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      file(RELATIVE_PATH where "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
      message(FATAL_ERROR "${where}/CMakeLists.txt is missing")
    endif()
    add_subdirectory(${dir})
  endforeach()
endfunction()

# Warnings and sanitizers for our own code.
function(kestrel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Tests, benchmarks and their helpers are kept warning-free by hand; product code by the build.
  if(KESTREL_WERROR AND NOT KESTREL_ASAN AND NOT KESTREL_TSAN AND NOT KESTREL_FUZZ)
    file(RELATIVE_PATH where "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT where MATCHES "^(tests|bench)(/|$)")
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
  # Product code compiles in batches of its sources (KESTREL_UNITY): one parse of the headers
  # they share per batch. Generated units and test binaries choose their own.
  file(RELATIVE_PATH where "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(KESTREL_UNITY AND NOT where MATCHES "^(tests|bench)(/|$)")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes its units as headers: a class of one unit holding a type of its own
    # file-local namespace is sound there, though GCC warns of it in a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  # Sanitizer builds compile at -Og: about two thirds of the compile time of -O1 under the
  # sanitizers (whose checks make the optimiser's work), with every check kept, and the suite
  # runs as fast.
  if(KESTREL_ASAN OR KESTREL_TSAN)
    target_compile_options(${target} PRIVATE -Og)
  endif()
  if(KESTREL_ASAN)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(KESTREL_FUZZ)
    # Coverage for the fuzzer's guidance; the fuzz targets link libFuzzer itself.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(KESTREL_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  # Shared libraries must not leave symbols unresolved: a module that forgets a dependency fails
  # at link time, not at load time.
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "SHARED_LIBRARY" OR kind STREQUAL "MODULE_LIBRARY")
    if(NOT KESTREL_ASAN AND NOT KESTREL_TSAN)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()

# The one export header of a library or module: <name>/<name>Export.h with <NAME>_EXPORT.
function(kestrel_export_header name)
  string(TOUPPER ${name} upper)
  generate_export_header(${name}
    BASE_NAME ${name}
    EXPORT_MACRO_NAME ${upper}_EXPORT
    EXPORT_FILE_NAME "${CMAKE_BINARY_DIR}/exports/${name}/${name}Export.h")
endfunction()

# kestrel_add_library(<name> SOURCES ... [PUBLIC_LINK ...] [PRIVATE_LINK ...])
# A shared platform or application library: public headers in include/<name>/, private ones in
# src/, hidden symbols with one generated export header <name>/<name>Export.h (macro
# <NAME>_EXPORT).
function(kestrel_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  kestrel_target_defaults(${name})
  kestrel_export_header(${name})
  target_include_directories(${name}
    PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include" "${CMAKE_BINARY_DIR}/exports"
    PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  if(ARG_PUBLIC_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK})
  endif()
  if(ARG_PRIVATE_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
  endif()
endfunction()

# kestrel_add_module(<name> SOURCES ... [LINK ...])
# A loadable module: <name>.qpx, no "lib" prefix, in the shared output folder. Modules that other
# targets link (sdai, Trestle) are still shared objects named <name>.qpx.
function(kestrel_add_module name)
  cmake_parse_arguments(ARG "LINKABLE" "" "SOURCES;LINK;PUBLIC_LINK" ${ARGN})
  if(ARG_LINKABLE)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} MODULE ${ARG_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".qpx")
  kestrel_target_defaults(${name})
  kestrel_export_header(${name})
  target_include_directories(${name} PUBLIC "${CMAKE_BINARY_DIR}/exports")
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  endif()
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_include_directories(${name} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()
  if(ARG_PUBLIC_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK})
  endif()
  # Modules ship: unused sections are dropped and local symbols are not kept. Sanitizer builds
  # keep them for their reports, and so do builds for profiles.
  if(NOT KESTREL_ASAN AND NOT KESTREL_TSAN)
    target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
    target_link_options(${name} PRIVATE -Wl,--gc-sections)
    if(NOT KESTREL_KEEP_SYMBOLS)
      target_link_options(${name} PRIVATE -Wl,--strip-all)
    endif()
  endif()
endfunction()

# kestrel_add_test(<name> SOURCES ... LINK ... [LABELS ...])
# One GoogleTest binary; its cases are registered with CTest one by one.
function(kestrel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kestrel_test_options(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KESTREL_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KESTREL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  kestrel_links_qt(qt ${ARG_LINK})
  kestrel_test_pch(${name} ${qt})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${KESTREL_BIN_DIR}"
    # Discovery splits list-valued properties, so only one variable travels this way; the
    # fixtures folder is compiled in (KESTREL_TEST_DATA in the environment still overrides it).
    PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# The compile options of test code: warnings and sanitizers as everywhere, then -Og, in every
# build. Test code then compiles in about three quarters of the time of -O1 in a plain build and
# a little over half of it under the sanitizers, and runs about as fast; the libraries and modules
# under test keep their own level.
function(kestrel_test_options target)
  kestrel_target_defaults(${target})
  # GoogleTest's EXPECT and ASSERT macros are if-else statements: as the one statement of an
  # unbraced if (the brace rule) they trip -Wdangling-else without any ambiguity.
  target_compile_options(${target} PRIVATE -Wno-dangling-else -Og)
endfunction()

# kestrel_links_qt(<var> <item>...): sets <var> to ON when one of the items is a Qt target or
# brings one through its usage requirements (a library linking Qt publicly), else OFF.
function(kestrel_links_qt var)
  set(queue ${ARGN})
  set(seen "")
  set(${var} OFF PARENT_SCOPE)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^Qt5::")
      set(${var} ON PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(uses ${item} INTERFACE_LINK_LIBRARIES)
    if(uses)
      list(APPEND queue ${uses})
    endif()
  endwhile()
endfunction()

# kestrel_test_pch(<target> <qt>): the test binary takes one of two precompiled headers shared by
# every test binary: GoogleTest with the standard headers tests use most, and with <qt> ON the
# same with Qt's Core, Gui and Widgets headers. Each is built once per build folder, by a donor
# program of the test options that runs nothing; a unit whose options differ from the donor's
# (-Winvalid-pch warns of it) parses the headers itself, which builds the same code. Generated
# units skip it (kestrel_ifcgen).
set(KESTREL_PCH_TEST_HEADERS
  <gtest/gtest.h> <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <filesystem>
  <fstream> <functional> <limits> <map> <memory> <random> <set> <sstream> <string> <thread>
  <unordered_map> <vector>)
set(KESTREL_PCH_TEST_QT_HEADERS
  <QApplication> <QCheckBox> <QComboBox> <QCoreApplication> <QDialog> <QDialogButtonBox> <QDir>
  <QFile> <QGroupBox> <QImage> <QLabel> <QLineEdit> <QPushButton> <QString> <QTemporaryDir>
  <QTreeWidget> <QWidget>)
function(kestrel_test_pch target qt)
  if(NOT KESTREL_PCH)
    return()
  endif()
  set(donor KestrelTestPch)
  if(qt)
    set(donor KestrelTestPchQt)
  endif()
  if(NOT TARGET ${donor})
    add_executable(${donor} "${CMAKE_SOURCE_DIR}/tests/support/TestPchDonor.cpp")
    kestrel_test_options(${donor})
    target_link_libraries(${donor} PRIVATE GTest::gtest)
    set(headers ${KESTREL_PCH_TEST_HEADERS})
    if(qt)
      # Qt's Core target only, whose definitions every Qt test has; the Gui and Widgets headers
      # depend on no definition of their modules.
      find_package(Qt5 5.15 COMPONENTS Core Gui Widgets REQUIRED)
      target_link_libraries(${donor} PRIVATE Qt5::Core)
      target_include_directories(${donor} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt5::Gui,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt5::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
      list(APPEND headers ${KESTREL_PCH_TEST_QT_HEADERS})
    endif()
    target_precompile_headers(${donor} PRIVATE ${headers})
    kestrel_pch_launcher(${donor})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  kestrel_pch_launcher(${target})
endfunction()

# kestrel_pch_launcher(<target>): ccache hashes a precompiled header itself; it must not reject
# it for its time stamps.
function(kestrel_pch_launcher target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# kestrel_precompile_qt(<target>...): precompiles the Qt Widgets and standard headers that most
# viewer units include, once per target. Building the header costs about four units' parsing and
# loading it about a second per unit, so only targets of many Qt-heavy units take one. The headers
# are system headers: an edit of our own never rebuilds them.
set(KESTREL_PCH_QT_HEADERS
  <algorithm> <cmath> <functional> <map> <memory> <string> <vector>
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGroupBox> <QHBoxLayout>
  <QHeaderView> <QLabel> <QLineEdit> <QPushButton> <QString> <QTreeWidget> <QVBoxLayout> <QWidget>)
function(kestrel_precompile_qt)
  if(NOT KESTREL_PCH)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_precompile_headers(${target} PRIVATE ${KESTREL_PCH_QT_HEADERS})
    kestrel_pch_launcher(${target})
  endforeach()
endfunction()

# kestrel_add_fuzzer(<name> SOURCE <file> LINK ... [INCLUDES ...] [DEFINITIONS ...])
# A libFuzzer target (option KESTREL_FUZZ: address and undefined-behaviour checks on). Without
# the option the same source is built with a plain main that replays the inputs kept in
# tests/data/fuzz/<name>/ (each once crashed or hung), as the test Fuzz.<name>.Replay.
function(kestrel_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE" "LINK;INCLUDES;DEFINITIONS" ${ARGN})
  if(KESTREL_FUZZ)
    set(target ${name})
    add_executable(${target} ${ARG_SOURCE})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    set(target ${name}Replay)
    add_executable(${target} ${ARG_SOURCE} "${CMAKE_SOURCE_DIR}/tests/FuzzReplayMain.cpp")
    kestrel_target_defaults(${target})
    add_test(NAME Fuzz.${name}.Replay
             COMMAND ${target} "${CMAKE_SOURCE_DIR}/tests/data/fuzz/${name}")
    set_tests_properties(Fuzz.${name}.Replay PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
endfunction()
