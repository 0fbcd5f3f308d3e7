# korvelinctl: the keyboard's profile, lighting, keys and game mode from the command line, on the
# editing core without a window (Qt Core only for the one-instance socket and the version).
add_executable(korvelinctl
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlCommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlCommandLine.h
  ${CMAKE_CURRENT_LIST_DIR}/CtlCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlMessages.h
  ${CMAKE_CURRENT_LIST_DIR}/CtlNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlNames.h
  ${CMAKE_CURRENT_LIST_DIR}/CtlSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlSession.h)
target_include_directories(korvelinctl PRIVATE ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(korvelinctl PRIVATE kv_core kv_catalogue kv_language kv_devicelink kv_start
  single_instance vkb_config Qt6::Core)
install(TARGETS korvelinctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Its manual page, made from its --help and --version by help2man at build time.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(korvelinctl_manual ${CMAKE_CURRENT_BINARY_DIR}/man/korvelinctl.1)
  add_custom_command(OUTPUT ${korvelinctl_manual}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
    COMMAND ${HELP2MAN} --no-info --section=1
      "--name=change the 81-key keyboard's profile, lighting, keys and game mode"
      --output=${korvelinctl_manual} $<TARGET_FILE:korvelinctl>
    COMMAND gzip -9 -n -f ${korvelinctl_manual}
    DEPENDS korvelinctl
    VERBATIM)
  add_custom_target(korvelinctl_manual ALL DEPENDS ${korvelinctl_manual}.gz)
  install(FILES ${korvelinctl_manual}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: korvelinctl's manual page is not made")
endif()

# Completion of its sub-commands and options in bash.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvelinctl.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvelinctl)
