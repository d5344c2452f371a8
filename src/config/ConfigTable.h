#pragma once

#include "config/Config.h"
#include "config/ReplacedValue.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <span>
#include <variant>

namespace sayvane {

// Every setting of Config, declared once: one row binds a JSON key of
// config.json to its member of Config, with the member's kind, its default,
// what it may hold and its title in Settings. The defaults of Config, the
// JSON it is read from and written to, the range checks and the report of
// values that could not be used all come from these rows.
//
// A row is
//     {key, title, kind}
// where `key` is the JSON key (spelled like the member), `title` the label
// of its widget in Settings (QT_TRANSLATE_NOOP("ConfigTable", "…"), or
// nullptr where no widget shows it), and `kind` one of
//     Boolean{&Config::member, default}
//     Integer{&Config::member, default, minimum, maximum}
//     Real{&Config::member, default, minimum, maximum}        (finite only)
//     Text{&Config::member, "default"}                        (or a computed default)
//     ConfigTable::choice<&Config::member, &allCases, default>()  (an enum, by its raw values)
//     ConfigTable::optionalChoice<&Config::member, &allCases>()   (the same, or "" for none)
//     TextMap{&Config::member, secret}                        (an object of texts)
//     Rules{&Config::member}                                  (a list of replacement rules)
//     Profiles{&Config::member, defaults}                     (a list of application profiles)
// for example
//     {"idleUnloadMinutes", QT_TRANSLATE_NOOP("ConfigTable", "Free memory when idle for"),
//      Integer{&Config::idleUnloadMinutes, 0, 0, kMaxIdleMinutes}},
//
// Adding a setting: add its member to struct Config (with `{}` only, the
// row holds the default), add its row to kRows in ConfigTable.cpp (any
// order: the file is written sorted by key), and add its widget to a
// Settings page. Nothing else needs to know about it.
class ConfigTable final {
    Q_DECLARE_TR_FUNCTIONS(ConfigTable)

public:
    struct Boolean {
        bool Config::*member;
        bool fallback;
    };
    struct Integer {
        qint64 Config::*member;
        qint64 fallback;
        qint64 min;
        qint64 max;
    };
    struct Real {
        double Config::*member;
        double fallback;
        double min;
        double max;
    };
    struct Text {
        QString Config::*member;
        const char* fallback;
        // When set, the default is computed at each use instead (a path in
        // the current models folder).
        QString (*computed)() = nullptr;
        // When set, a text it refuses is replaced by the default.
        bool (*accepts)(const QString&) = nullptr;
    };
    // An enum, stored as its raw value; made by choice<>() below.
    struct Choice {
        QString (*get)(const Config&);
        bool (*set)(Config&, const QString& raw);  // false for a text that is none of the raw values
        QStringList (*values)();
        void (*reset)(Config&);
    };
    // An object whose members are texts (keyed by a provider's raw value).
    // A secret's values are never shown in a notice or the log.
    struct TextMap {
        QMap<QString, QString> Config::*member;
        bool secret;
    };
    // A list of replacement rules, stored as an array of objects
    // {"spoken": …, "written": …, "language": …} ("language" may be left
    // out). An entry that is not such an object, or whose spoken side is
    // empty, costs only itself.
    struct Rules {
        QList<ReplacementRule> Config::*member;
    };
    // A list of application profiles, stored as an array of objects with
    // the members of AppProfile ("name", "windowClasses", "terminals",
    // "language", "customVocabulary", "replacements", "cleanup",
    // "cleanupPrompt", "trailingSpace"; the switches as "default", "on" or
    // "off"). An entry without a name or with a member of the wrong type
    // costs only itself.
    struct Profiles {
        QList<AppProfile> Config::*member;
        QList<AppProfile> (*fallback)();
    };
    using Kind = std::variant<Boolean, Integer, Real, Text, Choice, TextMap, Rules, Profiles>;

    struct Row {
        const char* key;
        const char* title;
        Kind kind;
    };

    // The row for an enum member, with the list of its cases and its default.
    template <auto Member, auto AllCases, auto Fallback>
    static constexpr Choice choice()
    {
        return Choice{
            [](const Config& c) { return rawValue(c.*Member); },
            [](Config& c, const QString& raw) {
                for (const auto value : AllCases())
                    if (rawValue(value) == raw) {
                        c.*Member = value;
                        return true;
                    }
                return false;
            },
            [] {
                QStringList raws;
                for (const auto value : AllCases())
                    raws << rawValue(value);
                return raws;
            },
            [](Config& c) { c.*Member = Fallback; },
        };
    }

    // The row for an optional enum member, stored as its raw value or ""
    // for none (the default).
    template <auto Member, auto AllCases>
    static constexpr Choice optionalChoice()
    {
        return Choice{
            [](const Config& c) { return c.*Member ? rawValue(*(c.*Member)) : QString(); },
            [](Config& c, const QString& raw) {
                if (raw.isEmpty()) {
                    (c.*Member).reset();
                    return true;
                }
                for (const auto value : AllCases())
                    if (rawValue(value) == raw) {
                        c.*Member = value;
                        return true;
                    }
                return false;
            },
            [] {
                QStringList raws{QString()};
                for (const auto value : AllCases())
                    raws << rawValue(value);
                return raws;
            },
            [](Config& c) { (c.*Member).reset(); },
        };
    }

    static std::span<const Row> rows();
    // The row of a JSON key; null for a key the record does not know.
    static const Row* find(const QString& key);
    // The row's title in the user's language; empty where it has none.
    static QString title(const Row& row);

    // Sets every member to its default.
    static void applyDefaults(Config& config);

    // Reads every row from `object` into `config`: an absent or null key
    // keeps what `config` holds; a value of the wrong type, out of its range
    // or an unknown choice is replaced by the row's default and named in the
    // result. A map or a list of rules keeps its good members and leaves
    // out the others.
    // Keys no row knows are ignored.
    static QList<ReplacedValue> read(const QJsonObject& object, Config& config);
    // Every row's value; QJsonObject keeps its keys sorted.
    static QJsonObject write(const Config& config);
    // The members whose values are out of their rows' ranges (they would be
    // replaced when read back), each with the default it would fall back to.
    static QList<ReplacedValue> outOfRange(const Config& config);
};

}  // namespace sayvane
