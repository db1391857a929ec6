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
  # longer serial steps.
  set_source_files_properties(${outputs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # Sanitizer builds may compile the generated units plain (KESTREL_SANITIZE_GENERATED=OFF): they
  # are tables and one-line bodies over the hand-written code, which stays instrumented.
  if((KESTREL_ASAN OR KESTREL_TSAN) AND NOT KESTREL_SANITIZE_GENERATED)
    set_source_files_properties(${outputs} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=all")
  endif()
  string(MAKE_C_IDENTIFIER "${ARG_FAMILY}" family_var)
  set(${family_var}_IFCGEN_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()
