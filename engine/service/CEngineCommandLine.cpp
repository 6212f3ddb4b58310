#include "CEngineCommandLine.h"

#include "Text.h"

#include <sstream>

SEngineCommandLine SEngineCommandLine::Parse(const std::vector<std::string>& args)
{
    SEngineCommandLine line;
    for (const std::string& strArg : args)
    {
        std::istringstream words(strArg);
        std::string strWord;
        while (words >> strWord)
        {
            const std::string strLower = ToLower(strWord);
            if (strLower == "-embedding" || strLower == "/embedding" || strLower == "-automation" ||
                strLower == "/automation")
            {
                line.bStartedByBroker = true;
                continue;
            }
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
