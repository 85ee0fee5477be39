#include "cosforge/src/errors.h"
