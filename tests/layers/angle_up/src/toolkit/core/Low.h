// A core header that reaches up to the window layer through angle brackets.
#pragma once

#include <vector>

#include "toolkit/core/Fine.h"
#include <toolkit/window/High.h>
#include <toolkit/core/Missing.h>
