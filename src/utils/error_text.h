#pragma once

#include <QString>
#include <exception>

// The words of a failure for a line that tells of it; a failure without
// words still gets some, so that a line never ends in a bare colon.
QString error_text(const std::exception &e);
