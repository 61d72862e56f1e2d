#pragma once

#include <QString>
#include <cstring>

// A meter family: which drivers, screens, configuration settings and readings
// belong together. Its key is the family's name in a configuration file
// ("electromag", "vortex"). A family is a row of each layer's family table;
// a built-in one is a line of builtin_families.h, any other registers its rows.
class DriverClass {
public:
    static const DriverClass Electromag;
    static const DriverClass Vortex;
    // A HART device of no other family: another maker's, known by its universal commands only.
    static const DriverClass Generic;

    // No family: what a table of families answers for a value it lacks.
    constexpr DriverClass() : key_("") {}
    // `key` is a string literal: a family is named where it is written.
    explicit constexpr DriverClass(const char *key) : key_(key) {}

    QString key() const { return QString::fromLatin1(key_); }

    friend bool operator==(DriverClass a, DriverClass b) { return std::strcmp(a.key_, b.key_) == 0; }
    friend bool operator!=(DriverClass a, DriverClass b) { return !(a == b); }
    friend bool operator<(DriverClass a, DriverClass b) { return std::strcmp(a.key_, b.key_) < 0; }

private:
    const char *key_;
};

inline constexpr DriverClass DriverClass::Electromag{"electromag"};
inline constexpr DriverClass DriverClass::Vortex{"vortex"};
inline constexpr DriverClass DriverClass::Generic{"generic"};
