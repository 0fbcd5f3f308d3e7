# kv_core: everything beneath the window, std only: the store and the keyboard of a run, the
# sender thread of its downloads, the resend queue and the editing models.
find_package(nlohmann_json 3 REQUIRED)
add_library(kv_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DownloadQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditHistory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditHistoryDownloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyAssignmentModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyboardCoreDownloads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LightingModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacroBook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchemeFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SchemeModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreMaintenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemSettingsModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextKeystrokes.cpp)
target_include_directories(kv_core PUBLIC ${PROJECT_SOURCE_DIR}/korvelin)
target_link_libraries(kv_core PUBLIC kv_downloads kv_transport kv_store Threads::Threads
  PRIVATE nlohmann_json::nlohmann_json)
