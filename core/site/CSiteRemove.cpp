#include "core/site/CSiteRemove.h"
