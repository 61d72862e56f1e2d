#pragma once

#include <QString>
#include <exception>
#include <functional>

class LogPane;

// The text of an error a guarded call raised.
QString error_text(const std::exception &e);

// Runs one guarded step of a handler: an error it raises is written as
// "{error_line}: {e}" and the handler goes on with its next step.
void guarded_call(LogPane *log, const QString &error_line, const std::function<void()> &step);
