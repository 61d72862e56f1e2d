#include <QtGlobal>

#ifndef Q_OS_WIN

#include "utils/system_error.h"

#include <cstring>

namespace {
// Above every errno value the system defines.
constexpr int HIGHEST_ERROR_CODE = 255;
} // namespace

// Qt reports a failed call with strerror()'s text for errno.
std::optional<int> reported_error_code(const QString &reported)
{
    if (reported.isEmpty())
        return std::nullopt;
    for (int code = 1; code <= HIGHEST_ERROR_CODE; ++code) {
        if (QString::fromLocal8Bit(std::strerror(code)) == reported)
            return code;
    }
    return std::nullopt;
}

#endif
