#pragma once

#include <QString>
#include <map>

// Code tables of the electromagnetic meter's byte slots: code to the text the
// screens show.
using CodeTable = std::map<int, QString>;

// Volume per output pulse (byte slot 4).
const CodeTable &pulse_price_codes();
// Damping time in seconds (byte slot 0).
const CodeTable &dmf_price_codes();
// Nominal diameter (byte slot 2).
const CodeTable &dn_price_codes();

// Flow direction (byte slot 3).
const CodeTable &flow_direction_codes();
// A switch such as the empty-pipe diagnostics (byte slot 5).
const CodeTable &on_off_codes();

// The transfer function of a 4–20 mA output (command 47): the two every
// device knows.
const CodeTable &transfer_function_codes();

// The code's text, or "неизвестно ({code})".
QString code_text(const CodeTable &table, int code);
