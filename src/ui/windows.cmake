# The Settings and Welcome windows' contents and the pieces they share.
target_sources(sayvane_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SettingsView.h ${CMAKE_CURRENT_LIST_DIR}/SettingsView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsSection.h
  ${CMAKE_CURRENT_LIST_DIR}/WelcomeView.h ${CMAKE_CURRENT_LIST_DIR}/WelcomeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineInstaller.h ${CMAKE_CURRENT_LIST_DIR}/EngineInstaller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineInstallPanel.h ${CMAKE_CURRENT_LIST_DIR}/EngineInstallPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/AutostartEntry.h ${CMAKE_CURRENT_LIST_DIR}/settings/AutostartEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/FormSection.h ${CMAKE_CURRENT_LIST_DIR}/settings/FormSection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/FormStyle.h ${CMAKE_CURRENT_LIST_DIR}/settings/FormStyle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/Languages.h ${CMAKE_CURRENT_LIST_DIR}/settings/Languages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/SettingsPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/SettingsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/PermissionsPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/PermissionsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/DictationPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/DictationPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/KeyRecorder.h ${CMAKE_CURRENT_LIST_DIR}/settings/KeyRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/KeyRecorderField.h ${CMAKE_CURRENT_LIST_DIR}/settings/KeyRecorderField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/TranscriptionPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/TranscriptionPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/ReplacementsPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/ReplacementsPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/CleanupPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/CleanupPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/ProfilesPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/ProfilesPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/ModelPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/ModelPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/EnginePage.h ${CMAKE_CURRENT_LIST_DIR}/settings/EnginePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/GeneralPage.h ${CMAKE_CURRENT_LIST_DIR}/settings/GeneralPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/WindowServices.h ${CMAKE_CURRENT_LIST_DIR}/settings/WindowServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/WheelGuard.h ${CMAKE_CURRENT_LIST_DIR}/settings/WheelGuard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings/InlineConfirmation.h ${CMAKE_CURRENT_LIST_DIR}/settings/InlineConfirmation.cpp
)
target_link_libraries(sayvane_ui PUBLIC sayvane_transcription sayvane_audio sayvane_system sayvane_models)
