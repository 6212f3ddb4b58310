#pragma once

#include <string>
#include <vector>

// What the command-line tools share to read their arguments: one reader of options and operands,
// bounded number parsing, and the usage error.
//
// The reader goes through the arguments once. An argument that begins with "-" (but is not "-"
// alone) is an option, until "--", after which everything is an operand. A long option carries
// its value inline ("--rate=8000") or in the next argument ("--rate 8000"); a short one always
// in the next argument.
class CToolOptions
{
public:
    CToolOptions(int argc, char** argv);
    explicit CToolOptions(std::vector<std::string> args);

    // Moves to the next argument; false when there is none. "--" is passed over (once).
    bool Next();
    // The current argument is an option (else an operand).
    bool IsOption() const { return m_bOption; }
    // The current argument as it was given ("--rate=8000").
    const std::string& Arg() const { return m_args[m_nIndex]; }
    // The option's name without an inline value ("--rate").
    const std::string& Name() const { return m_strName; }
    // The current option is one of the names given (e.g. Is("-o", "--output")).
    bool Is(const char* pszName, const char* pszOtherName = nullptr) const;
    // The same for an option without a value: "--raw=1" is not the flag "--raw".
    bool IsFlag(const char* pszName, const char* pszOtherName = nullptr) const
    {
        return !m_bInline && Is(pszName, pszOtherName);
    }
    // The option's value: the inline one, else the next argument (which is then used up).
    // False when there is none.
    bool TakeValue(std::string& strValue);
    // The arguments after the current one, which are used up.
    std::vector<std::string> TakeRest();

private:
    std::vector<std::string> m_args;
    std::size_t m_nIndex = static_cast<std::size_t>(-1);
    bool m_bOptionsDone = false;
    bool m_bOption = false;
    bool m_bInline = false;
    std::string m_strName;
    std::string m_strInline;
};

// A whole decimal number from nMin to nMax, and nothing after it.
bool ParseWholeNumber(const std::string& strText, long long nMin, long long nMax, long long& nOut);
// A finite number (strtod's forms) from dMin to dMax, and nothing after it.
bool ParseNumber(const std::string& strText, double dMin, double dMax, double& dOut);

// Writes "TOOL: MESSAGE" and the usage text to standard error; the exit code of a usage error (2).
int UsageError(const char* pszTool, const std::string& strMessage, const char* pszUsage);

// The argument that asks for the usage: "--help" or "-h".
bool IsHelpArgument(const char* pszArg);
// One of the arguments after the program name asks for the usage. For the programs whose own
// switches are words of another form ("/q", "-Embedding"), read before anything else starts.
bool AsksForHelp(int argc, char** argv);
// Writes the usage text to standard output; the exit code of a help request: 0, or 1 when the
// text could not be written.
int PrintUsage(const std::string& strUsage);
