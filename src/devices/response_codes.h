#pragma once

#include <QString>
#include <QStringList>
#include <map>

// What the status bytes of a reply say, in the program's words.

// Response code to its description.
using CodeTexts = std::map<qint64, QString>;

// The texts of the HART universal response codes, in the same words as the
// layout file's `response_codes`; describe_response_code shows them.
const CodeTexts &hart_response_codes();

// The one wording of a response code wherever a reason is shown, the code kept
// visible: "защита от записи (код 7)" from the table's text; with bit 7 set the
// communication error bits, "ошибка связи: ошибка кадра (код 0x90)"; a code the
// table lacks, "неизвестный код ответа (код 69)".
QString describe_response_code(int rc, const CodeTexts &table);

// Texts of the device status bits that are set, from 0x80 down to 0x01.
QStringList describe_device_status(int ds);

// "0x" and two upper-case hexadecimal digits: "0x90".
QString hex_byte(qint64 value);
