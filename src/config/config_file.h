#pragma once

#include "config/meter_config.h"

#include <QByteArray>
#include <QString>
#include <stdexcept>

// The configuration file: JSON in UTF-8.
//   {"format": "tarvolen-config", "version": 1,
//    "saved_at": "2026-12-15T10:00:00Z", "program_version": "1.0",
//    "meter": {"family": "electromag", "model": …, "manufacturer_code": …,
//              "device_type": "E1A4", "device_id": "123456", "polling_address": 0},
//    "identity": {"tag": "FT-101", "date": {"day": 17, "month": 5, "year": 2024}, …},
//    "configuration": {"range_unit": {"code": 17, "text": "м³/ч"},
//                      "range_upper": {"value": 100, "unit_code": 17, "unit": "м³/ч"},
//                      "low_flow_cutoff": {"value": 1.5, "unit": "%"}, …},
//    "calibration": {"k_factor": {"value": 1.0234}}}
// A value the meter did not give is absent. The texts beside codes and units
// are for the reader; the codes are what counts.

inline const QString CONFIG_FORMAT = QStringLiteral("tarvolen-config");
constexpr int CONFIG_FORMAT_VERSION = 1;
// A configuration file is a few kilobytes; anything much larger is not one.
constexpr qint64 CONFIG_FILE_MAX_BYTES = 1 << 20;

// Why a file was not taken, in words for the user.
class ConfigFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray config_file_bytes(const MeterConfig &config);

// Reads a configuration from the file's bytes. Throws ConfigFileError for
// anything else: not JSON, not a configuration, a newer format, a value of the
// wrong kind or one the meter could not hold.
MeterConfig parse_config_file(const QByteArray &bytes);

// Reads and parses the file; a file that cannot be read, or is too large,
// throws ConfigFileError too.
MeterConfig load_config_file(const QString &path);
