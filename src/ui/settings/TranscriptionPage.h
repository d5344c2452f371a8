#pragma once

#include "ui/settings/SettingsPage.h"

class QComboBox;

namespace sayvane {

class InlineConfirmation;

// Transcription: the service, and for a remote one its API key (masked,
// one entry per service), model and, for a custom server, the base URL;
// the footer says where the audio goes. Leaving the on-device engine for a
// service on the internet is confirmed first, inside the form.
class TranscriptionPage final : public SettingsPage {
    Q_OBJECT

public:
    explicit TranscriptionPage(ConfigStore& store, QWidget* parent = nullptr);

    void refresh(const Config& config) override;

    static QString apiKeyPlaceholder(TranscriptionProvider provider);
    static QString apiModelPlaceholder(TranscriptionProvider provider);
    static QString baseURLPlaceholder();
    static QString transcriptionFooter(TranscriptionProvider provider);

private:
    // Switches to `provider`; from the on-device engine to a service on the
    // internet only once the user confirms.
    void choose(TranscriptionProvider provider);

    QComboBox* m_provider = nullptr;
    InlineConfirmation* m_cloudConfirmation = nullptr;
    QWidget* m_apiKeyRow = nullptr;
    QLineEdit* m_apiKey = nullptr;
    QWidget* m_apiModelRow = nullptr;
    QLineEdit* m_apiModel = nullptr;
    QWidget* m_baseURLRow = nullptr;
    QLineEdit* m_baseURL = nullptr;
};

}  // namespace sayvane
