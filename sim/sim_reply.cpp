#include "sim_reply.h"

namespace sim {

bool is_warning(quint8 code)
{
    return code == 8 || code == 14 || (code >= 24 && code <= 27) || code == 30 || code == 31
        || (code >= 96 && code <= 111);
}

} // namespace sim
