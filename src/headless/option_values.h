#pragma once

#include <QMap>
#include <QString>
#include <utility>

// The options given on the command line, read once: each by its name (without
// the dashes) with its value, empty for a switch.
class OptionValues {
public:
    OptionValues() = default;
    explicit OptionValues(QMap<QString, QString> values) : values_(std::move(values)) {}

    bool is_set(const QString &name) const { return values_.contains(name); }
    QString value(const QString &name) const { return values_.value(name); }

private:
    QMap<QString, QString> values_;
};
