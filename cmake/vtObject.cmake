# vt_add_object(NAME SOURCE ... [FACTS FILE] [OUTPUT_DIRECTORY DIR])
#
# Builds one object as a vt plug-in, NAME.so, with the flags every object
# needs: C++20, VT_OBJECT_OPTIONS (below), only `main` and the interface
# version exported. FACTS (default: NAME.facts in the current source
# directory, when there is one) is copied beside the plug-in, where vt looks
# for it. OUTPUT_DIRECTORY defaults to the current binary directory.
# No fused multiply-add and no fast math: results are exact to the bit. The
# rest changes no result, only speed. No straight-line vectorization: it
# pairs the stores of two state variables into one, and the next step's
# loads of them wait for it on some processors (AMD's among them). With gcc,
# jump targets on 32-byte boundaries: a bang's test and call for each outlet
# then sit in a fetch block of their own, where several in one block slowed
# vt-lorenz's bang by a sixth on those processors.
# And no note from gcc on passing 32-byte vectors in each file that
# includes vt/math.h (its four lanes pass none between files).
set(VT_OBJECT_OPTIONS -ffp-contract=off -fno-fast-math -fno-tree-slp-vectorize
  $<$<CXX_COMPILER_ID:GNU>:-falign-labels=32> $<$<CXX_COMPILER_ID:GNU>:-Wno-psabi>)

function(vt_add_object name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FACTS;OUTPUT_DIRECTORY" "")
  set(sources ${arg_UNPARSED_ARGUMENTS})
  if(NOT sources)
    message(FATAL_ERROR "vt_add_object(${name}): no source files")
  endif()
  if(NOT arg_OUTPUT_DIRECTORY)
    set(arg_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT arg_FACTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.facts)
    set(arg_FACTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.facts)
  endif()
  add_library(${name} MODULE ${sources})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_features(${name} PRIVATE cxx_std_20)
  target_compile_options(${name} PRIVATE ${VT_OBJECT_OPTIONS})
  target_link_libraries(${name} PRIVATE vt::host)
  # An object calls the host and the C library only: no C++ runtime to load.
  target_link_options(${name} PRIVATE -Wl,--as-needed)
  if(arg_FACTS)
    configure_file(${arg_FACTS} ${arg_OUTPUT_DIRECTORY}/${name}.facts COPYONLY)
  endif()
endfunction()
