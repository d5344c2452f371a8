#pragma once

namespace sayvane {

// The sections of the Settings form, in their order; the shell opens the
// window at the one that mends a problem.
enum class SettingsSection { permissions, dictation, transcription, model, engine, general };

}  // namespace sayvane
