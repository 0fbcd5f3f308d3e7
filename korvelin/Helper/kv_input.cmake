# Key input capture for macro recording and key-combination capture.
add_library(kv_input STATIC
  ${CMAKE_CURRENT_LIST_DIR}/KeyloggerScanCodeMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CallBackFunctions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keylogger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Keylogger.h)
set_target_properties(kv_input PROPERTIES AUTOMOC ON)
target_include_directories(kv_input PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_input PUBLIC kv_catalogue Qt6::Gui Qt6::Core)
