#include <QtGlobal>

#ifdef Q_OS_WIN

#include "utils/system_error.h"

// Qt reports a failed call with FormatMessage()'s text, which is already in
// the language of the user's Windows: nothing to look up.
std::optional<int> reported_error_code(const QString &)
{
    return std::nullopt;
}

#endif
