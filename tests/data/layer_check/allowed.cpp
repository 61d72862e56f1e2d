#include <QtCore/QString>
#include "hart/hart_link.h"
#include <utils/console.h>
