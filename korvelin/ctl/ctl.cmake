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

# Its manual page, made from its --help and --version.
add_manual_page(korvelinctl "change the 81-key keyboard's profile, lighting, keys and game mode")

# Completion of its sub-commands and options in bash.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvelinctl.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvelinctl)
