# kv_keypage: the key page's widgets and windows - key picture, function picker, key menu,
# tool-tip, layer and Fn switch buttons, and the custom-function window.
add_library(kv_keypage STATIC
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyItem.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyboardPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyboardPicture.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyboardPictureAccessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyboardPictureAccessible.h
  ${CMAKE_CURRENT_LIST_DIR}/control/FindKeyButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/FindKeyButton.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyCaptureExit.h
  ${CMAKE_CURRENT_LIST_DIR}/control/FocusRing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/FocusRing.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyView.h
  ${CMAKE_CURRENT_LIST_DIR}/control/SelectKeyView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/SelectKeyView.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyboardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyboardView.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyFuncView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/KeyFuncView.h
  ${CMAKE_CURRENT_LIST_DIR}/control/CustomKeyFuncView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/CustomKeyFuncView.h
  ${CMAKE_CURRENT_LIST_DIR}/control/CustomKeyFuncAccessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/CustomKeyFuncAccessible.h
  ${CMAKE_CURRENT_LIST_DIR}/control/SelectButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/SelectButton.h
  ${CMAKE_CURRENT_LIST_DIR}/control/KBToolTipsWindowController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/control/KBToolTipsWindowController.h
  ${CMAKE_CURRENT_LIST_DIR}/control/TranslucentPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomMenu/MenuItem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomMenu/MenuItem.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomMenu/KeyMenuWindowController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomMenu/KeyMenuWindowController.h
  ${CMAKE_CURRENT_LIST_DIR}/DataSource/KeyProfileListDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataSource/KeyProfileListDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/CustomKeyViewController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomKeyViewController.h
  ${CMAKE_CURRENT_LIST_DIR}/../MainView/CustomKeyWindowController.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../MainView/CustomKeyWindowController.h)
set_target_properties(kv_keypage PROPERTIES AUTOMOC ON)
target_include_directories(kv_keypage PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_keypage PUBLIC kv_catalogue kv_language kv_core kv_devicelink
  kv_input kv_alert kv_lightwidgets Qt6::Widgets)
