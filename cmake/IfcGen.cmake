# The IFC4X2 schema generator at build time: kestrel_ifcgen() runs one emitter family of
# tools/ifcgen on the committed schema model and writes its files into the build folder.
include_guard(DIRECTORY)

find_package(Python3 3.11 COMPONENTS Interpreter REQUIRED)

set(KESTREL_IFCGEN_DIR "${CMAKE_SOURCE_DIR}/tools/ifcgen")
set(KESTREL_IFCGEN_SCRIPT "${KESTREL_IFCGEN_DIR}/ifcgen.py")
set(KESTREL_IFCGEN_SCHEMA_DIR "${CMAKE_SOURCE_DIR}/ifc4x2/schema")
set(KESTREL_IFCGEN_MODEL "${KESTREL_IFCGEN_SCHEMA_DIR}/IFC4X2.model.json")
set(KESTREL_IFCGEN_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")

# Everything an emitter reads: the generator's own sources, the model and the fact tables. A change
# to any of them reruns every family.
set(KESTREL_IFCGEN_INPUTS
  "${KESTREL_IFCGEN_SCRIPT}"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/__init__.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/accessors.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/errors.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/facts.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/modelio.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/schema.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/writer.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/__init__.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/templates.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/host_enums.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_access.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_access_tests.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_dictionary.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_dictionary_goldens.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_latebound.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_inverse.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_properties.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/latebound_test_unset.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/goldens.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_tests.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_valuetypes.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_spf.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/joinery_spf_fixtures.py"
  "${KESTREL_IFCGEN_DIR}/ifcgenlib/emitters/schema_index.py"
  "${KESTREL_IFCGEN_MODEL}"
  "${KESTREL_IFCGEN_SCHEMA_DIR}/KvIfcEntityType.txt"
  "${KESTREL_IFCGEN_SCHEMA_DIR}/KvIfcAttribute.txt"
  "${KESTREL_IFCGEN_SCHEMA_DIR}/SelectLeafAggregates.txt"
  "${KESTREL_IFCGEN_SCHEMA_DIR}/HostBaseClasses.txt"
)

# kestrel_ifcgen(FAMILY <family> OUTPUT_DIR <dir> OUTPUTS <file>... [TARGET <name>])
# Adds the build rule that writes the files of one emitter family into <dir> (an absolute folder
# under ${CMAKE_BINARY_DIR}/generated; OUTPUTS are relative to it and must be exactly the files the
# family writes, or the generator stops naming the difference). Sets <FAMILY>_IFCGEN_OUTPUTS in the
# caller's scope to the absolute paths (<FAMILY> with '-' made '_', e.g. schema_index_IFCGEN_OUTPUTS); with TARGET, also adds a custom target of that name that
# builds them. Targets compiling the outputs list them as sources or depend on the target.
function(kestrel_ifcgen)
  cmake_parse_arguments(ARG "" "FAMILY;OUTPUT_DIR;TARGET" "OUTPUTS" ${ARGN})
  if(NOT ARG_FAMILY OR NOT ARG_OUTPUT_DIR OR NOT ARG_OUTPUTS)
    message(FATAL_ERROR "kestrel_ifcgen: FAMILY, OUTPUT_DIR and OUTPUTS are required")
  endif()
  if(NOT IS_ABSOLUTE "${ARG_OUTPUT_DIR}")
    message(FATAL_ERROR "kestrel_ifcgen: OUTPUT_DIR must be an absolute folder in the build tree")
  endif()
  set(outputs "")
  foreach(out IN LISTS ARG_OUTPUTS)
    list(APPEND outputs "${ARG_OUTPUT_DIR}/${out}")
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${Python3_EXECUTABLE}" "${KESTREL_IFCGEN_SCRIPT}" emit "${ARG_FAMILY}"
            --model "${KESTREL_IFCGEN_MODEL}" --output-dir "${ARG_OUTPUT_DIR}"
            --outputs ${ARG_OUTPUTS}
    DEPENDS ${KESTREL_IFCGEN_INPUTS}
    COMMENT "ifcgen: generating ${ARG_FAMILY}"
    VERBATIM)
  if(ARG_TARGET)
    add_custom_target(${ARG_TARGET} DEPENDS ${outputs})
  endif()
  # Generated units are large already: batching them with hand-written sources would only make
  # longer serial steps. They include no test framework: a test binary's precompiled header would
  # only cost them its loading.
  set_source_files_properties(${outputs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                                                    SKIP_PRECOMPILE_HEADERS ON)
  # Sanitizer builds may compile the generated units plain (KESTREL_SANITIZE_GENERATED=OFF): they
  # are tables and one-line bodies over the hand-written code, which stays instrumented.
  if((KESTREL_ASAN OR KESTREL_TSAN) AND NOT KESTREL_SANITIZE_GENERATED)
    set_source_files_properties(${outputs} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
  endif()
  foreach(out IN LISTS outputs)
    if(out MATCHES "\\.cpp$")
      set_property(GLOBAL APPEND PROPERTY KESTREL_IFCGEN_UNITS "${out}")
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "${ARG_FAMILY}" family_var)
  set(${family_var}_IFCGEN_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()

# kestrel_ifcgen_take_plain_objects(<plain build folder>)
# Called once after every target exists, in a sanitizer build with KESTREL_SANITIZE_GENERATED=OFF:
# the generated units are then compiled exactly as a plain build compiles them, so instead of
# compiling them again every target links the plain build's objects of them. One step first asks
# the plain build to bring those objects up to date (nothing to do when it has just been built).
function(kestrel_ifcgen_take_plain_objects plain)
  get_filename_component(plain "${plain}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
  if(NOT EXISTS "${plain}/CMakeCache.txt")
    message(FATAL_ERROR "KESTREL_GENERATED_OBJECTS_FROM: ${plain} is not a configured build folder")
  endif()
  load_cache("${plain}" READ_WITH_PREFIX plain_ CMAKE_HOME_DIRECTORY CMAKE_CXX_COMPILER
             CMAKE_BUILD_TYPE KESTREL_ASAN KESTREL_TSAN KESTREL_FUZZ)
  if(NOT plain_CMAKE_HOME_DIRECTORY STREQUAL CMAKE_SOURCE_DIR OR plain_KESTREL_ASAN
     OR plain_KESTREL_TSAN OR plain_KESTREL_FUZZ
     OR NOT plain_CMAKE_CXX_COMPILER STREQUAL CMAKE_CXX_COMPILER
     OR NOT plain_CMAKE_BUILD_TYPE STREQUAL CMAKE_BUILD_TYPE)
    message(FATAL_ERROR "KESTREL_GENERATED_OBJECTS_FROM: ${plain} is not a plain "
                        "${CMAKE_BUILD_TYPE} build of this tree with the same compiler")
  endif()
  get_property(units GLOBAL PROPERTY KESTREL_IFCGEN_UNITS)
  set(dirs "${CMAKE_SOURCE_DIR}")
  set(objects "")
  set(users "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      get_target_property(binary_dir ${target} BINARY_DIR)
      file(RELATIVE_PATH target_dir "${CMAKE_BINARY_DIR}" "${binary_dir}")
      set(taken "")
      foreach(source IN LISTS sources)
        if(NOT source IN_LIST units)
          continue()
        endif()
        # The object's name inside the plain folder, as CMake's Ninja generator forms it.
        file(RELATIVE_PATH relative "${binary_dir}" "${source}")
        string(REPLACE "../" "__/" relative "${relative}")
        set(object "${target_dir}/CMakeFiles/${target}.dir/${relative}.o")
        string(REGEX REPLACE "^/" "" object "${object}")
        list(APPEND objects "${object}")
        list(APPEND taken "${plain}/${object}")
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                    PROPERTIES HEADER_FILE_ONLY ON)
      endforeach()
      if(taken)
        target_sources(${target} PRIVATE ${taken})
        list(APPEND users ${target})
      endif()
    endforeach()
  endwhile()
  if(NOT objects)
    return()
  endif()
  list(TRANSFORM objects PREPEND "${plain}/" OUTPUT_VARIABLE byproducts)
  add_custom_target(kestrel_plain_generated_objects
    COMMAND "${CMAKE_COMMAND}" --build "${plain}" --target ${objects}
    BYPRODUCTS ${byproducts}
    COMMENT "Generated units: the plain build's objects"
    VERBATIM)
  foreach(target IN LISTS users)
    add_dependencies(${target} kestrel_plain_generated_objects)
  endforeach()
  list(LENGTH objects count)
  message(STATUS "Generated units: ${count} objects taken from ${plain}")
endfunction()

# kestrel_ifcgen_parts(<var> <prefix> <last>)
# Sets <var> in the caller's scope to <prefix>0.cpp ... <prefix><last>.cpp: the units of a family
# that writes its code one unit per range of classes.
function(kestrel_ifcgen_parts var prefix last)
  set(files "")
  foreach(part RANGE ${last})
    list(APPEND files "${prefix}${part}.cpp")
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
