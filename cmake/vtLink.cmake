# vt_link_objects(TARGET CLASSES CLASS ...)
#
# Links the classes into TARGET (an executable or a library), without
# plug-in files or dlopen: each class's sources are compiled once, its main
# renamed vt_main_<class as an identifier>, and a generated source defines
# vt::embed::linked_classes(), the table of their names, mains and facts
# texts (objects/<class>/<class>.facts). The program hands the table to the
# host with vt::embed::add_linked(vt::embed::linked_classes()) and finds a
# class with vt::embed::linked_class(name); nothing registers itself, so no
# linker can drop a class. TARGET links the host library (vt::host), or
# another implementation of the object interface (the Pd adapter).
set(VT_LINK_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/vtLinkTable.cmake)

# The renamed main of a class: vt-lorenz.e is vt_main_vt_lorenz_e.
function(vt_linked_main name out)
  string(MAKE_C_IDENTIFIER "${name}" id)
  set(${out} vt_main_${id} PARENT_SCOPE)
endfunction()

# The class's sources as one object library, vt-linked-CLASS, made once.
function(vt_linked_object name out)
  set(lib vt-linked-${name})
  if(NOT TARGET ${lib})
    get_property(sources GLOBAL PROPERTY VT_OBJECT_SOURCES_${name})
    if(NOT sources)
      message(FATAL_ERROR "vt_link_objects: no class ${name} in objects/")
    endif()
    vt_linked_main(${name} renamed)
    add_library(${lib} OBJECT ${sources})
    set_target_properties(${lib} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_compile_features(${lib} PRIVATE cxx_std_20)
    target_compile_options(${lib} PRIVATE ${VT_OBJECT_OPTIONS})
    target_compile_definitions(${lib} PRIVATE ${VT_STAMP} VT_EXPORT= main=${renamed})
    if(VT_OBJECT_INCLUDE_DIR)
      target_include_directories(${lib} PRIVATE ${VT_OBJECT_INCLUDE_DIR})
    endif()
  endif()
  set(${out} ${lib} PARENT_SCOPE)
endfunction()

function(vt_link_objects target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "CLASSES")
  if(NOT arg_CLASSES)
    message(FATAL_ERROR "vt_link_objects(${target}): no CLASSES")
  endif()
  set(mains "")
  set(facts_files "")
  foreach(name ${arg_CLASSES})
    vt_linked_object(${name} lib)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    vt_linked_main(${name} renamed)
    if(renamed IN_LIST mains)
      message(FATAL_ERROR "vt_link_objects(${target}): two classes are renamed ${renamed}")
    endif()
    list(APPEND mains ${renamed})
    get_property(facts GLOBAL PROPERTY VT_OBJECT_FACTS_${name})
    list(APPEND facts_files ${facts})
  endforeach()
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}-linked-classes.cpp)
  string(REPLACE ";" "|" classes "${arg_CLASSES}")
  set(dirs "")
  foreach(name ${arg_CLASSES})
    get_property(dir GLOBAL PROPERTY VT_OBJECT_DIR_${name})
    list(APPEND dirs ${dir})
  endforeach()
  string(REPLACE ";" "|" dirs "${dirs}")
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -DOUT=${table} -DCLASSES=${classes} -DDIRS=${dirs} -DSOURCE=${PROJECT_SOURCE_DIR}
      -DTARGET=${target} -P ${VT_LINK_TABLE_SCRIPT}
    DEPENDS ${VT_LINK_TABLE_SCRIPT} ${facts_files}
    COMMENT "Writing the table of the classes linked into ${target}" VERBATIM)
  target_sources(${target} PRIVATE ${table})
endfunction()
