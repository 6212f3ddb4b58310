/*
 * Turns the program's arguments into four flags in a single pass, without reporting errors. Parse
 * starts from the defaults in SEngineCommandLine, and each word that is recognised changes one or
 * more flags, so neither order nor repetition matters. Words that match nothing, -h and --help
 * among them, are passed over silently.
 */
#include "CEngineCommandLine.h"

#include "Text.h"

#include <sstream>

const char SEngineCommandLine::kUsage[] =
    "usage: Engine [/q] [/lock] [/regserver]\n"
    "The decoding service: listens to the recording input, decodes broadcast codes and hands\n"
    "them to the client windows registered over the session bus; shows itself as a tray icon.\n"
    "Switches are read in any case; /regserver, /register, /q and /lock also count inside a\n"
    "longer word.\n"
    "  /regserver    write the bus activation file and end\n"
    "  /register     the same as /regserver\n"
    "  /q            no start-up window\n"
    "  /lock         start locked (not listening until unlocked)\n"
    "  -Embedding    started by the bus: wait for a client instead of initialising\n"
    "  /Embedding    the same as -Embedding\n"
    "  -Automation   the same as -Embedding\n"
    "  /Automation   the same as -Embedding\n"
    "  -h, --help    show this text and end\n";

SEngineCommandLine SEngineCommandLine::Parse(const std::vector<std::string>& args)
{
    SEngineCommandLine line;
    for (const std::string& strArg : args)
    {
        // Splitting on white space lets a quoted argument such as "/q /lock" act as two words; an
        // empty argument gives none.
        std::istringstream words(strArg);
        std::string strWord;
        while (words >> strWord)
        {
            const std::string strLower = ToLower(strWord);
            if (strLower == "-embedding" || strLower == "/embedding" || strLower == "-automation" ||
                strLower == "/automation")
            {
                // These four are compared as whole words, so "/embeddings" does not set the flag.
                line.bStartedByBroker = true;
                continue;
            }
            // The tests are independent rather than exclusive: "/Q/Lock" becomes "/q/lock", which
            // clears bShowSplash and sets bStartLocked.
            if (strLower.find("/register") != std::string::npos ||
                strLower.find("/regserver") != std::string::npos)
                line.bRegister = true;
            if (strLower.find("/q") != std::string::npos)
                line.bShowSplash = false;
            if (strLower.find("/lock") != std::string::npos)
                line.bStartLocked = true;
        }
    }
    return line;
}
