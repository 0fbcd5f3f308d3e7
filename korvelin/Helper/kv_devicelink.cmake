# kv_transport: HID interface description, feature-report transport, the process's report log,
# pauses, the system's device source (hidapi + udev) and the keyboard access check. std only,
# no Qt, so the download sequences can use it.
add_library(kv_transport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HIDDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeviceComm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DownloadPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessReportLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sleeper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitGrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HidrawDeviceSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardAccess.cpp)
target_include_directories(kv_transport PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_transport PRIVATE PkgConfig::HIDAPI PkgConfig::UDEV PUBLIC hidshared Threads::Threads)

# kv_devicelink: device discovery (HIDDeviceMonitor) and the notification centre, on QtCore.
add_library(kv_devicelink STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NotificationCenter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HIDDeviceMonitor.cpp)
target_include_directories(kv_devicelink PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_devicelink PUBLIC kv_transport Qt6::Core)

# The udev rule's text, built into kv_transport from the packaged rule (KeyboardAccess.h).
set(kv_rule_source ${PROJECT_SOURCE_DIR}/packaging/70-korvelin-keyboard.rules)
set(kv_rule_text_cpp ${CMAKE_CURRENT_BINARY_DIR}/generated/UdevRuleText.cpp)
add_custom_command(OUTPUT ${kv_rule_text_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${kv_rule_source} -DOUTPUT=${kv_rule_text_cpp}
    -DHEADER=Helper/KeyboardAccess.h -DFUNCTION=udevRuleText
    -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
  DEPENDS ${kv_rule_source} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
  COMMENT "Building the udev rule's text into the program")
target_sources(kv_transport PRIVATE ${kv_rule_text_cpp})
