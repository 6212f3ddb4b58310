#pragma once

#include "CStringTable.h"

#include <string_view>

// The engine's built-in string table (resources/engine/strings.txt). A resource library's table
// is installed in front of it with EngineStrings().SetOverride(...).
CStringTable& EngineStrings();

// The text of the built-in table file, as compiled into the program.
std::string_view EngineStringTableText();
