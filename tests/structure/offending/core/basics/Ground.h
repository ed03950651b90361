#include "core/run/Driver.h"
