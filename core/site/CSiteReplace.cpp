#include "core/site/CSiteReplace.h"
