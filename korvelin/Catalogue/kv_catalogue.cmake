# kv_catalogue: the key catalogue (key codes and names), the key-function catalogue and the
# key-picture layout tables; std only, below Protocol/, SQLite/ and View/.
add_library(kv_catalogue STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LayoutKeyMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyGroups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyListBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LayoutCustomKeyMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomKeyCodeMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightEffects.cpp
)
target_include_directories(kv_catalogue PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_compile_features(kv_catalogue PUBLIC cxx_std_20)
