#pragma once

#include <string>

class QSettings;

// The engine's settings: QSettings of "Zephra Inc" / "Engine", sections "Settings" and
// "Advanced" (~/.config/Zephra Inc/Engine.conf; XDG_CONFIG_HOME moves it).
struct SEngineSettings
{
    int nHasSeenWizard = 0;
    int nAutoAdjustVolume = 0;
    int nThreshold = 15; // as stored; the decoder takes it times 65536
    // "Advanced/RobustReceiver": non-zero chooses the robust receiver (CRobustReceiver) instead
    // of the standard decoder; read only, never written back (absent means the standard one).
    int nRobustReceiver = 0;
    std::string strLowDb = "-15";
    std::string strHighDb = "-5";
    int nAdjustInterval = 7;
    // The about box's credit lines 11 and 12.
    std::string strWebAddress = "www.zephra-inc.example";
    std::string strSupportEmail = "support@zephra-inc.example";
    // The recording and mixer backends ("pulse" when empty); ZEPHRA_AUDIO and ZEPHRA_MIXER win.
    std::string strAudioBackend;
    std::string strMixerBackend;
};

class CEngineSettings
{
public:
    // Reads every value with its default, and writes back Threshold, LowdB, HighdB and
    // AdjustInterval (an interval below 1 is read and written as 1).
    static SEngineSettings ReadAtStart();
    // Only the backends (strAudioBackend, strMixerBackend; the rest keeps its defaults), read
    // before the application object exists and without writing anything back.
    static SEngineSettings ReadBackends();
    static void WriteHasSeenWizard(int nValue);
    static void WriteAutoAdjustVolume(int nValue);

    // atoi: optional blanks and sign, then digits up to the first non-digit; 0 for none.
    static int Atoi(const std::string& strText);

private:
    static void ReadBackends(QSettings& settings, SEngineSettings& s);
};
