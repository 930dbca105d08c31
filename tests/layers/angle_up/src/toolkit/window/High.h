#pragma once
#include <toolkit/core/Fine.h>
