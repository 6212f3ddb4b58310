#pragma once

#include <string>
#include <vector>

// The engine's switches. Every word is lower-cased and tested for substrings: "/register" or
// "/regserver" registers and ends, "/q" skips the start-up window, "/lock" starts locked; so
// "/quiet" counts as "/q". "-Embedding" or "/Embedding" (and "Automation") is the object
// broker's start, which waits for a client instead of initialising.
struct SEngineCommandLine
{
    bool bRegister = false;
    bool bShowSplash = true;
    bool bStartLocked = false;
    bool bStartedByBroker = false;

    // args without the program name; an argument holding blanks counts as several words.
    static SEngineCommandLine Parse(const std::vector<std::string>& args);

    // The usage text of "Engine --help": one line for every switch that Parse knows.
    static const char kUsage[];
};
