# kv_app: the application core - start-up, main window, pages and the device connection.
add_library(kv_app STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/resources/KorvelinImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources/LightImages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resources/LightImages.h
  ${CMAKE_CURRENT_LIST_DIR}/View/MainView/MainWindowController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/MainView/MainWindowController.h
  ${CMAKE_CURRENT_LIST_DIR}/View/MainView/HandedCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/MainView/HandedCommands.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewController.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewUI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardManage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/PageContext.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardPage.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/DefaultName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/DefaultName.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/FileChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/FileChoice.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/FileExchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/FileExchange.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/FeedbackLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/FeedbackLine.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewKeyFunc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewKeyFunc.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewKeyProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewMacro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewMacro.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/MacroMemoryGauge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/MacroMemoryGauge.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/DataSource/EventListTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/DataSource/EventListTable.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/DataSource/MacroListDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/DataSource/MacroListDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/PlaceholderColour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/PlaceholderColour.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/QtTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/QtTexts.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/TagTextField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/TitleFit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/TitleFit.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/control/TagTextField.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewLight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewLight.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewLightColorful.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewUserLight.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewUserLight.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewConfig.h
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/LanguageSwitch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardViewAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardAccessPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View/KeyboardVIew/KeyboardAccessPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/Helper/ProgramRunner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Helper/ProgramRunner.h)
set_target_properties(kv_app PROPERTIES AUTOMOC ON)
target_include_directories(kv_app PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_app PUBLIC kv_input kv_catalogue kv_language kv_store kv_devicelink
  kv_downloads kv_core kv_keypage kv_alert kv_lightwidgets kv_lightpicture kv_userlight kv_ctl Qt6::Widgets)

# kv_start: what the command line selects, and where the one-instance socket lives.
add_library(kv_start STATIC
  ${CMAKE_CURRENT_LIST_DIR}/StartOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartOptions.h
  ${CMAKE_CURRENT_LIST_DIR}/InstanceSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstanceSocket.h)
target_include_directories(kv_start PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_start PUBLIC commandline single_instance Qt6::Core)

add_executable(korvelin ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/ProcessSignals.cpp)
target_link_libraries(korvelin PRIVATE kv_app kv_start single_instance vkb_config)
install(TARGETS korvelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_manual_page(korvelin "configure the keys, macros and lighting of the 81-key keyboard")
