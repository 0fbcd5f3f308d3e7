# kv_ctl: korvelinctl's commands, their command line and the request a running window is handed;
# plain C++ on the editing core, run by korvelinctl itself or by the window.
add_library(kv_ctl STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CtlCommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlCommandLine.h
  ${CMAKE_CURRENT_LIST_DIR}/CtlCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlHandover.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlHandover.h
  ${CMAKE_CURRENT_LIST_DIR}/CtlMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlMessages.h
  ${CMAKE_CURRENT_LIST_DIR}/CtlNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlNames.h)
target_include_directories(kv_ctl PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_ctl PUBLIC kv_core kv_catalogue kv_language PRIVATE nlohmann_json::nlohmann_json)

# korvelinctl: the keyboard's profile, lighting, keys and game mode from the command line, on the
# editing core without a window, or handed to the running window (Qt Core only for the
# one-instance socket and the version).
add_executable(korvelinctl
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CtlSession.h)
target_include_directories(korvelinctl PRIVATE ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(korvelinctl PRIVATE kv_ctl kv_core kv_catalogue kv_language kv_devicelink kv_start
  single_instance vkb_config Qt6::Core)
install(TARGETS korvelinctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Its manual page, made from its --help and --version.
add_manual_page(korvelinctl "change the 81-key keyboard's profile, lighting, keys and game mode")

# Completion of its sub-commands and options in bash.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/korvelinctl.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME korvelinctl)
