#include "app/screen_tables.h"

const ScreenTable GUI_CLASS_BY_DEVICE{};

const ScreenTable SERVICE_SCREEN_BY_DEVICE{};
