// Feeds the signature and key readers with arbitrary text. The first byte chooses the reader;
// a signature is checked against one fixed key, so that texts with its key id reach the
// Ed25519 checks.

#include "Signature.h"

#include <cstdint>
#include <string>

using namespace zephra::signature;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    static const SPublicKey key = []
    {
        SPublicKey k;
        k.keyId = {1, 2, 3, 4, 5, 6, 7, 8};
        k.key.fill(0x5A);
        k.strName = "fuzz";
        return k;
    }();
    const std::string strText(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    std::string strError;
    switch (pData[0] % 3)
    {
    case 0:
    {
        const SVerifyResult result = VerifyDetached(pData, nSize, strText, {key});
        // Only a signature made with the key's secret can be valid, and there is none.
        if (result.eResult == EVerify::Valid || result.strReason.empty())
            __builtin_trap();
        break;
    }
    case 1:
    {
        SPublicKey pub;
        if (ParsePublicKey(strText, "fuzz.pub", pub, strError) && pub.strName.size() > nSize)
            __builtin_trap();
        break;
    }
    default:
    {
        SSecretKey secret;
        ParseSecretKey(strText, secret, strError);
        break;
    }
    }
    return 0;
}
