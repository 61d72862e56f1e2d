#pragma once

#include "devices/text_charset.h"
#include "guis/screen_sink.h"

#include <QString>

// Texts the instrument cannot hold are refused, not mangled: writes
// "{not_written_line}: символ «{c}» прибор сохранить не может (допустимы …)"
// for the first character the charset cannot hold and returns true; returns
// false, writing nothing, when it holds them all.
bool refuse_unwritable_text(const ScreenSink &log, const QString &not_written_line, const QString &text,
                            TextCharset charset);
