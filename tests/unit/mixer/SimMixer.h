/*
 * Gives the mixer tests a simulated mixer system and a way to look at it from behind. Creating a
 * CSimMixer installs the system, loads the described devices and adds them; the code under test
 * then works through the mixer API, while the test reads and sets controls directly on the
 * drivers. The object must be created before that code looks for mixers and kept until it is done.
 */
#pragma once

#include "CEventTakeOver.h"
#include "TestApplication.h"
#include "audio/mixer/CSimMixerDriver.h"
#include "audio/mixer/MixerApi.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Simulated mixers from a fixture file or an inline description, installed as the mixer system
// for the lifetime of the object.
class CSimMixer
{
public:
    static CSimMixer FromFile(const std::string& strName)
    {
        return CSimMixer(std::string(ZEPHRA_MIXER_FIXTURES) + "/" + strName, true);
    }
    static CSimMixer FromText(const std::string& strText) { return CSimMixer(strText, false); }

    // Moving is possible because the members point to heap objects, so the addresses held by the
    // scope and in m_drivers stay valid.
    CSimMixer(CSimMixer&&) = default;

    zephra::platform::CSimMixerDriver& Driver(unsigned nDevice = 0)
    {
        return *m_drivers.at(nDevice);
    }

    // The identifier of the first control of a type on the line with this name.
    zephra::platform::DWORD ControlId(const std::string& strLine, zephra::platform::DWORD dwType,
                                      unsigned nDevice = 0)
    {
        using namespace zephra::platform;
        // The local topology must outlive the search, since lines holds pointers into it. A
        // destination's own line is searched before its sources.
        const SMixerTopology topology = Driver(nDevice).Topology();
        for (const SMixerDestinationDesc& dest : topology.destinations)
        {
            std::vector<const SMixerLineDesc*> lines{&dest.line};
            for (const SMixerLineDesc& source : dest.sources)
                lines.push_back(&source);
            for (const SMixerLineDesc* pLine : lines)
                if (strLine == pLine->mxl.szName)
                    for (const SMixerControlDesc& control : pLine->controls)
                        if (control.mxc.dwControlType == dwType)
                            return control.mxc.dwControlID;
        }
        // The failure is recorded but the test runs on, with 0 as the identifier.
        ADD_FAILURE() << "no control " << std::hex << dwType << " on " << strLine;
        return 0;
    }

    std::vector<zephra::platform::LONG> Values(zephra::platform::DWORD dwControlID,
                                               unsigned nDevice = 0)
    {
        std::vector<zephra::platform::LONG> values;
        EXPECT_EQ(Driver(nDevice).GetValues(dwControlID, values), 0u);
        return values;
    }

    void Set(zephra::platform::DWORD dwControlID, std::vector<zephra::platform::LONG> values,
             unsigned nDevice = 0)
    {
        EXPECT_EQ(Driver(nDevice).SetValues(dwControlID, values), 0u);
    }

private:
    CSimMixer(const std::string& strArg, bool bFile)
        : m_pSystem(std::make_unique<zephra::platform::CMixerSystem>()),
          m_pScope(std::make_unique<zephra::platform::CScopedMixerSystem>(m_pSystem.get()))
    {
        using namespace zephra::platform;
        std::vector<std::unique_ptr<CSimMixerDriver>> devices;
        std::string strError;
        const bool bOk = bFile ? CSimMixerDriver::LoadFile(strArg, devices, strError)
                               : CSimMixerDriver::LoadText(strArg, devices, strError);
        EXPECT_TRUE(bOk) << strError;
        for (auto& pDevice : devices)
        {
            // The plain pointer is kept before ownership moves into the system; after the move
            // pDevice is empty.
            m_drivers.push_back(pDevice.get());
            m_pSystem->AddDevice(std::move(pDevice));
        }
    }

    // The order matters: the scope is built from the system's address, and as members are
    // destroyed in reverse, the scope ends before the system does.
    std::unique_ptr<zephra::platform::CMixerSystem> m_pSystem;
    std::unique_ptr<zephra::platform::CScopedMixerSystem> m_pScope;
    std::vector<zephra::platform::CSimMixerDriver*> m_drivers;
};

// The application object the notifications need, with the event take-over installed; one per
// test program.
inline QCoreApplication& TestApplication()
{
    static QCoreApplication& s_app = TestApplication("test_mixer");
    // The comma expression gives the static a value to start from, so Install runs once, after the
    // application exists.
    static const bool s_bTakeOver = (zephra::test::CEventTakeOver::Install(s_app), true);
    (void)s_bTakeOver;
    return s_app;
}
