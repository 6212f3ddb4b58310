#pragma once

#include <functional>
#include <string>

class CClientRegistry;

// Routes one completed code: a text code ("546" and digit triples) is delivered as its text,
// the test signal ("1590...") shows the test-signal dialog and goes to nobody, every other code
// is delivered unchanged.
class CCodeDispatcher
{
public:
    enum EKind
    {
        kOrdinary,
        kText,
        kTestSignal,
    };

    // The text-code buffer holds 255 characters and the terminating 0; groups beyond the 255th
    // are ignored.
    static constexpr std::size_t kMaxTextLength = 255;

    // pRegistry is not owned; showTestSignal runs the test-signal dialog modally.
    CCodeDispatcher(CClientRegistry* pRegistry, std::function<void()> showTestSignal)
        : m_pRegistry(pRegistry), m_showTestSignal(std::move(showTestSignal))
    {
    }

    static EKind Classify(const std::string& strCode);
    // The text of a text code: each group of three characters after the leading "546" becomes
    // one character (its decimal value, low 8 bits); a trailing partial group is ignored and a
    // group of value 0 ends the text.
    static std::string DecodeTextCode(const std::string& strCode);

    void DispatchCode(const std::string& strCode);

private:
    CClientRegistry* m_pRegistry;
    std::function<void()> m_showTestSignal;
};
