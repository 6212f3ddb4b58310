#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zephra::platform
{

// Automation arguments and results: empty, a 4-byte integer, a string, a null string, or a
// boolean (nValue 0 or 1).
struct SAutoVariant
{
    enum EType
    {
        VT_EMPTY,
        VT_I4,
        VT_BSTR,
        VT_NULL_BSTR,
        VT_BOOL,
    };
    EType nType = VT_EMPTY;
    int nValue = 0;
    std::string strValue;

    static SAutoVariant Int(int n) { return {VT_I4, n, {}}; }
    static SAutoVariant String(std::string str) { return {VT_BSTR, 0, std::move(str)}; }
    static SAutoVariant NullString() { return {VT_NULL_BSTR, 0, {}}; }
    static SAutoVariant Bool(bool b) { return {VT_BOOL, b ? 1 : 0, {}}; }
    bool operator==(const SAutoVariant&) const = default;
};

// An automation object of another program, driven by dispatch identifiers.
class IAutomationObject
{
public:
    virtual ~IAutomationObject() = default; // releases the object
    // Calls a method by its dispatch identifier; true when the call was answered. pResult, when
    // given, receives the method's result (VT_EMPTY for none).
    virtual bool Invoke(int nDispId, const std::vector<SAutoVariant>& args,
                        SAutoVariant* pResult = nullptr) = 0;
    // The program that serves the object: its unique bus name (":1.42"); empty when unknown.
    virtual std::string PeerName() const { return {}; }
};

// Creates automation objects by their programmatic name. On Linux they are services of the
// session bus (CSessionBusAutomation); the other programs the client asks for do not exist
// there, so creation fails and callers take their fallback. Tests install CRecordingAutomation.
class IAutomationBroker
{
public:
    virtual ~IAutomationBroker() = default;
    // Null when no program offers that name.
    virtual std::unique_ptr<IAutomationObject> CreateObject(const std::string& strProgId) = 0;
};

IAutomationBroker& Automation();
void SetAutomation(IAutomationBroker* pBroker);

// Offers the names it is given and records every call made on their objects.
class CRecordingAutomation : public IAutomationBroker
{
public:
    struct SCall
    {
        std::string strProgId;
        int nDispId;
        std::vector<SAutoVariant> args;
    };

    void Offer(const std::string& strProgId) { m_offered.push_back(strProgId); }
    // The result every later call answers with (VT_EMPTY until set).
    void SetResult(const SAutoVariant& result) { m_result = result; }
    std::unique_ptr<IAutomationObject> CreateObject(const std::string& strProgId) override;

    // Every name asked for, offered or not, in order.
    const std::vector<std::string>& Requested() const { return m_requested; }
    const std::vector<SCall>& Calls() const { return m_calls; }
    int LiveObjects() const { return m_nLive; }

private:
    class CObject;
    std::vector<std::string> m_offered;
    std::vector<std::string> m_requested;
    std::vector<SCall> m_calls;
    int m_nLive = 0;
    SAutoVariant m_result;
};

} // namespace zephra::platform
