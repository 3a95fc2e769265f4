# make install: cmake --install with PREFIX and DESTDIR. Every path inside the
# installed tree is relative, so the prefix can be chosen at install time and
# the tree moved afterwards.
include(CMakePackageConfigHelpers)

install(TARGETS vt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${VT_COMMAND_PROGRAMS} RUNTIME DESTINATION ${VT_INSTALL_LIBEXECDIR})
install(TARGETS vthost EXPORT vtTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${VT_PLUGINS} LIBRARY DESTINATION ${VT_INSTALL_PLUGINDIR})
foreach(name ${VT_PLUGINS})
  get_property(facts GLOBAL PROPERTY VT_OBJECT_FACTS_${name})
  if(facts)
    install(FILES ${VT_PLUGIN_DIR}/${name}.facts DESTINATION ${VT_INSTALL_PLUGINDIR})
  endif()
endforeach()
# The object interface (plugin.h, and host.h, its name of vt 0.2), the
# objects' helpers, vt::math, the dual numbers and the embedding API.
install(FILES frame/plugin.h frame/host.h frame/frame.h frame/table.h frame/math.h frame/math_mp.h frame/math_tables.h
  frame/dual.h frame/tangent.h host/embed.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vt)

# find_package(vt): vt::host and vt_add_object().
install(EXPORT vtTargets NAMESPACE vt:: DESTINATION ${VT_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/vtConfig.cmake.in ${CMAKE_BINARY_DIR}/cmake/vtConfig.cmake
  INSTALL_DESTINATION ${VT_INSTALL_CMAKEDIR} PATH_VARS VT_INSTALL_PLUGINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/vtConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/vtConfig.cmake ${CMAKE_BINARY_DIR}/cmake/vtConfigVersion.cmake
  cmake/vtObject.cmake DESTINATION ${VT_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the .pc file's own place.
file(RELATIVE_PATH VT_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VT_PC_TO_PREFIX "${VT_PC_TO_PREFIX}")
# A host library built with the sanitizers wants programs built with them.
set(VT_PC_SANITIZE "")
if(VT_SANITIZE)
  set(VT_PC_SANITIZE " -fsanitize=address,undefined")
endif()
configure_file(cmake/vt.pc.in ${CMAKE_BINARY_DIR}/vt.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

configure_file(cli/vt.1.in ${CMAKE_BINARY_DIR}/vt.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Pd library, the folder vt, goes where Debian's Pd looks for the prefix
# given at install time: /usr/lib/pd/extra for /usr, ~/.local/lib/pd/extra
# for ~/.local, PREFIX/lib/pd-externals for any other (/usr/local/lib/pd-externals).
# VT_PD_EXTRA in the environment names another folder for it.
if(VT_PD)
  install(CODE "set(vt_pd_built \"${VT_PD_DIR}\")" COMPONENT pd)
  install(CODE "set(vt_strip \"${CMAKE_STRIP}\")" COMPONENT pd)
  install(CODE [[
    set(vt_pd_extra "$ENV{VT_PD_EXTRA}")
    if(NOT vt_pd_extra)
      if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX MATCHES "/\\.local/?$")
        set(vt_pd_extra "${CMAKE_INSTALL_PREFIX}/lib/pd/extra")
      else()
        set(vt_pd_extra "${CMAKE_INSTALL_PREFIX}/lib/pd-externals")
      endif()
    endif()
    file(INSTALL "${vt_pd_built}" DESTINATION "${vt_pd_extra}" USE_SOURCE_PERMISSIONS)
    # Stripped with the rest (the externals of a sanitizer build keep their
    # symbols in the build tree, for the reports).
    if(CMAKE_INSTALL_DO_STRIP)
      file(GLOB vt_pd_externals "$ENV{DESTDIR}${vt_pd_extra}/vt/*.pd_linux")
      foreach(external ${vt_pd_externals})
        execute_process(COMMAND "${vt_strip}" --strip-unneeded "${external}" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
          message(FATAL_ERROR "cannot strip ${external}")
        endif()
      endforeach()
    endif()
  ]] COMPONENT pd)
endif()
