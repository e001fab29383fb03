# The resources of a Windows program: the icon (made at build time from the
# PNGs in data/icons by data/windows/make_ico.py), a manifest
# (data/windows/<MANIFEST>.manifest.in) and a version resource from the
# project's one version number. Included by the top-level CMakeLists.txt;
# on other systems tamberlo_windows_resources does nothing.
#
#   tamberlo_windows_resources(<target> MANIFEST tamberlo|tamberlo-cli DESCRIPTION "<text>")
if(WIN32)
  enable_language(RC)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

function(tamberlo_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANIFEST;DESCRIPTION" "")
  set(windows ${PROJECT_SOURCE_DIR}/data/windows)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/resources/${target})

  set(sizes 16 32 48 64 128 256)
  set(pngs)
  foreach(size IN LISTS sizes)
    list(APPEND pngs ${PROJECT_SOURCE_DIR}/data/icons/tamberlo-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${out}/tamberlo.ico
    COMMAND ${Python3_EXECUTABLE} ${windows}/make_ico.py ${out}/tamberlo.ico ${pngs}
    DEPENDS ${windows}/make_ico.py ${pngs}
    COMMENT "Making the icon of ${target}")

  # What the manifest and the .rc are filled in with.
  set(TAMBERLO_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(TAMBERLO_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(TAMBERLO_RC_NAME ${name})
  set(TAMBERLO_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(TAMBERLO_RC_ICON ${out}/tamberlo.ico)
  set(TAMBERLO_RC_MANIFEST ${out}/${arg_MANIFEST}.manifest)
  configure_file(${windows}/${arg_MANIFEST}.manifest.in ${TAMBERLO_RC_MANIFEST} @ONLY)
  configure_file(${windows}/program.rc.in ${out}/${target}.rc @ONLY)

  # windres does not tell which files an .rc reads: the icon and the
  # manifest are named here.
  set_source_files_properties(${out}/${target}.rc PROPERTIES OBJECT_DEPENDS
                              "${out}/tamberlo.ico;${TAMBERLO_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${out}/${target}.rc ${out}/tamberlo.ico)
endfunction()
