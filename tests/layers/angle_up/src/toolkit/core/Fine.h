#pragma once
#include <toolkit/core/Low.h>
