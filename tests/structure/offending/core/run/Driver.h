#include "core/basics/Ground.h"
