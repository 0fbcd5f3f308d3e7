# kv_lightwidgets: the widgets of the lighting pages - colour buttons, the swatch and presets,
# the colour fields and their rule, the shared colour panel, the list rows - and the page list.
# They depend on the notification centre, the catalogue, the texts and the palette only.
add_library(kv_lightwidgets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/AccessibleText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AccessibleText.h
  ${CMAKE_CURRENT_LIST_DIR}/ControlAccessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlAccessible.h
  ${CMAKE_CURRENT_LIST_DIR}/ColorValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorValues.h
  ${CMAKE_CURRENT_LIST_DIR}/ScreenColor.h
  ${CMAKE_CURRENT_LIST_DIR}/ColorButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorButton.h
  ${CMAKE_CURRENT_LIST_DIR}/ColorPresetBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorPresetBar.h
  ${CMAKE_CURRENT_LIST_DIR}/ColorNumberField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorNumberField.h
  ${CMAKE_CURRENT_LIST_DIR}/ColorPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorPanel.h
  ${CMAKE_CURRENT_LIST_DIR}/ImageButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageButton.h
  ${CMAKE_CURRENT_LIST_DIR}/../DataSource/PageListTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../DataSource/PageListTable.h
  ${CMAKE_CURRENT_LIST_DIR}/../DataSource/LightTableItemView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../DataSource/LightTableItemView.h)
set_target_properties(kv_lightwidgets PROPERTIES AUTOMOC ON)
target_include_directories(kv_lightwidgets PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_lightwidgets PUBLIC kv_devicelink kv_catalogue kv_language Qt6::Widgets)
