// The library's C entry point, declared in the public header.
#pragma once

#include "korva/korva.h"
