#pragma once

#include "diagnostics/Diagnostics.h"

// The client's diagnostics (zephra.client): what it did and why something failed.
using zephra::platform::lcClient;
