#pragma once

#include <QString>

namespace sayvane {

// An error value handed to callers: the domain it comes from ("Sayvane" for
// the program's own failures, or the platform library's name for errors that
// are passed on unchanged), a numeric code within that domain and the
// user-readable message.
struct Error {
    QString domain;
    int code = 0;
    QString message;

    // The program's own domain for errors it reports itself.
    static inline const QString kSayvaneDomain = QStringLiteral("Sayvane");

    static Error sayvane(int code, const QString& message) { return {kSayvaneDomain, code, message}; }

    // The text shown to the user and written to the log.
    const QString& localizedDescription() const { return message; }

    friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace sayvane
