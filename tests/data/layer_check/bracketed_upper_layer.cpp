#include <guis/log_pane.h>
