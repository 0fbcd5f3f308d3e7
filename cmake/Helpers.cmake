# add_subdirectories_with_lists(<dir>): adds every direct or nested sub-folder of <dir>
# that holds a CMakeLists.txt, so areas can be added without touching a shared list.
function(add_subdirectories_with_lists dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*/CMakeLists.txt")
  list(SORT lists)
  set(added "")
  foreach(l IN LISTS lists)
    get_filename_component(sub "${l}" DIRECTORY)
    # Only the outermost folder with a list is added; it adds its own children.
    set(nested FALSE)
    foreach(a IN LISTS added)
      string(FIND "${sub}/" "${a}/" pos)
      if(pos EQUAL 0)
        set(nested TRUE)
      endif()
    endforeach()
    if(NOT nested)
      add_subdirectory("${dir}/${sub}")
      list(APPEND added "${sub}")
    endif()
  endforeach()
endfunction()

# korvelin_gtest(<name> SOURCES ... LIBS ... [QT]): one GoogleTest executable registered with CTest.
# QT tests run with the offscreen platform.
function(add_project_gtest name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Helpers shared by several suites.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  if(T_QT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# include_target_fragments(<dir>): includes every *.cmake file below <dir>, sorted by path.
# Korvelin's folders are shared by several targets, so each target is described by a fragment
# (for example korvelin/SQLite/kv_store.cmake) that names its sources with
# ${CMAKE_CURRENT_LIST_DIR}; targets may be defined in any order because CMake resolves links late.
function(include_target_fragments dir)
  file(GLOB_RECURSE frags CONFIGURE_DEPENDS "${dir}/*.cmake")
  list(SORT frags)
  foreach(f IN LISTS frags)
    include("${f}")
  endforeach()
endfunction()

# add_manual_page(<target> <summary>): the program's manual page (section 1), made at build time
# by help2man from its own --help and --version, compressed as Debian wants it, and installed.
# <summary> is the NAME line's text after the dash. Without help2man no page is made.
function(add_manual_page target summary)
  find_program(HELP2MAN help2man)
  if(NOT HELP2MAN)
    message(STATUS "help2man not found: ${target} has no manual page")
    return()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
      ${HELP2MAN} --no-info --section=1 --name=${summary} --output=${page} $<TARGET_FILE:${target}>
    COMMAND gzip -9 -n -f ${page}
    DEPENDS ${target}
    VERBATIM)
  add_custom_target(${target}_manual ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
