// zephra-mixer: the mixer as the engine sees it, through the mixer model and the recording lines.

#include "CMixerSet.h"
#include "CRecordingLines.h"
#include "ToolOptions.h"
#include "audio/mixer/MixerApi.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zephra::platform;

namespace
{

// Scripts can tell the outcomes apart: a wrong command line, no usable mixer, or a valid request
// that the mixer could not carry out.
enum
{
    EXIT_USAGE = 1,
    EXIT_NO_MIXER = 2,
    EXIT_FAILED = 3,
};

const char kUsage[] =
    "usage: zephra-mixer [--mixer pulse|sim:PATH|none] COMMAND\n"
    "  model                 the mixer model: devices, destinations, sources, controls\n"
    "  lines                 one line per recording line: slot, selected, volume, type, name\n"
    "  select SLOT           make that line the only selected one\n"
    "  volume SLOT VALUE     set a line's volume (0..65535)\n"
    "options (before the command):\n"
    "  --mixer CHOICE        pulse, sim:PATH (the simulated mixers PATH describes) or none\n"
    "  -h, --help            show this text\n"
    "The mixer is the one --mixer names, else ZEPHRA_MIXER, else pulse.\n";

// Accepts plain decimal digits only, so a sign or a blank is refused and the result is never
// negative. Nine digits at most keep strtol within a 32-bit long. With nMax 65535, "0012" gives 12
// and "65536" returns false, although nValue has been written by then.
bool ParseNumber(const std::string& strText, long nMax, long& nValue)
{
    if (strText.empty() || strText.find_first_not_of("0123456789") != std::string::npos ||
        strText.size() > 9)
        return false;
    nValue = std::strtol(strText.c_str(), nullptr, 10);
    return nValue <= nMax;
}

std::string Hex(DWORD dwValue, int nDigits)
{
    char sz[16];
    // nDigits is a minimum width: 3 with four digits gives "0x0003", while a larger value simply
    // takes more room. Even eight digits with the prefix fit the buffer.
    std::snprintf(sz, sizeof sz, "0x%0*X", nDigits, static_cast<unsigned>(dwValue));
    return sz;
}

// Names come from the sound server and the devices: control characters become blanks, so that
// a name cannot break the one-line-per-record output.
std::string Printable(const std::string& strName)
{
    std::string strOut = strName;
    // The cast matters where char is signed: bytes of UTF-8 letters would count as negative there,
    // fall below 0x20 and be blanked.
    for (char& ch : strOut)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            ch = ' ';
    return strOut;
}

// The controls of a line; a list control also shows which source each of its items stands for.
template <class TLine>
void PrintControls(const char* pszIndent, const TLine& line, const CMixerDestination& dest)
{
    // The line may be a destination or a source, but dest is the destination in either case,
    // because the items of a list are looked up among its sources.
    for (int c = 0; c < line.GetControlCount(); ++c)
    {
        CMixerControl* pControl = line.GetControlAt(c);
        const MIXERCONTROL& mxc = pControl->GetDescription();
        std::printf("%scontrol %d: %s (kind %d, type %s", pszIndent, c,
                    Printable(mxc.szName).c_str(), pControl->GetKind(),
                    Hex(mxc.dwControlType, 8).c_str());
        if (mxc.cMultipleItems)
            std::printf(", %u items", static_cast<unsigned>(mxc.cMultipleItems));
        std::printf(")\n");
        // A control without an item list is complete after its first line of output.
        if (!pControl->GetItems())
            continue;
        const std::vector<DWORD>& params = pControl->GetItems()->GetParams();
        for (std::size_t i = 0; i < params.size(); ++i)
        {
            // The raw line id is the fallback text. It stays when no source of the destination has
            // that id, so an item that cannot be resolved is still shown.
            std::string strSource = "line " + Hex(params[i], 8);
            for (int s = 0; s < dest.GetSourceCount(); ++s)
                if (dest.GetAt(s)->GetLineId() == params[i])
                    strSource =
                        "source " + std::to_string(s) + " " + Printable(dest.GetAt(s)->GetName());
            std::printf("%s  item %zu: %s\n", pszIndent, i, strSource.c_str());
        }
    }
}

int PrintModel(const CMixerSet& set)
{
    for (int i = 0; i < set.GetCount(); ++i)
    {
        CMixerDevice* pDevice = set.GetDevice(i);
        std::printf("device %d: %s\n", i, Printable(pDevice->GetName()).c_str());
        for (int d = 0; d < pDevice->GetDestinationCount(); ++d)
        {
            CMixerDestination* pDest = pDevice->GetAt(d);
            std::printf("  destination %d: %s (component type %s)\n", d,
                        Printable(pDest->GetName()).c_str(),
                        Hex(pDest->GetComponentType(), 4).c_str());
            // The destination serves both as the line to print and as the place to look up list
            // items.
            PrintControls("    ", *pDest, *pDest);
            for (int s = 0; s < pDest->GetSourceCount(); ++s)
            {
                CMixerSource* pSource = pDest->GetAt(s);
                std::printf("    source %d: %s (component type %s)\n", s,
                            Printable(pSource->GetName()).c_str(),
                            Hex(pSource->GetComponentType(), 4).c_str());
                PrintControls("      ", *pSource, *pDest);
            }
        }
    }
    return EXIT_SUCCESS;
}

int PrintLines(const CRecordingLines& lines)
{
    for (int nSlot = 0; nSlot < lines.GetSlotCount(); ++nSlot)
    {
        // A line without a volume control gets "-", which keeps the number of columns the same and
        // differs from a volume of 0.
        const std::string strVolume =
            lines.HasVolumeControl(nSlot) ? std::to_string(lines.GetVolume(nSlot)) : "-";
        // The columns are separated by tabs. Printable turns tabs inside a name into blanks, so a
        // name cannot add a column.
        std::printf("%d\t%d\t%s\t%s\t%s\n", nSlot, lines.IsSelected(nSlot) ? 1 : 0,
                    strVolume.c_str(), Hex(lines.GetSource(nSlot)->GetComponentType(), 4).c_str(),
                    Printable(lines.GetLineName(nSlot)).c_str());
    }
    return EXIT_SUCCESS;
}

// Returns the code it is given, so that a caller can report and leave in one return statement.
int Fail(int nCode, const std::string& strText)
{
    std::fprintf(stderr, "zephra-mixer: %s\n", strText.c_str());
    return nCode;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An optional "--mixer CHOICE", then the command and its operands.
    CToolOptions options(argc, argv);
    std::vector<std::string> args;
    std::string strChoice;
    // "--mixer none lines" sets strChoice to "none" and leaves "lines" for args. Any other first
    // argument is the command itself and is put in front of the rest.
    if (options.Next() && !(options.Is("--mixer") && options.TakeValue(strChoice)))
        args.push_back(options.Arg());
    for (std::string& strArg : options.TakeRest())
        args.push_back(std::move(strArg));
    if (!args.empty() && IsHelpArgument(args[0].c_str()))
        return PrintUsage(kUsage);
    if (args.empty())
    {
        std::fputs(kUsage, stderr);
        return EXIT_USAGE;
    }
    const std::string& strCommand = args[0];
    // The count includes the command: "select 2" makes two arguments and "volume 2 100" three.
    // Missing and surplus operands both lead to the usage text.
    const std::size_t nArgs = strCommand == "select" ? 2 : strCommand == "volume" ? 3 : 1;
    if ((strCommand != "model" && strCommand != "lines" && strCommand != "select" &&
         strCommand != "volume") ||
        args.size() != nArgs)
    {
        std::fputs(kUsage, stderr);
        return EXIT_USAGE;
    }

    // The command line wins; the default choice is asked for only when --mixer gave nothing.
    if (strChoice.empty())
        strChoice = AudioBackendChoice(EAudioLayer::Mixer);
    std::string strError;
    // The order of these declarations matters. Locals are destroyed in reverse, so the recording
    // lines go first, then the scope, then the system, which outlives both.
    std::unique_ptr<CMixerSystem> pSystem = CMixerSystem::Create(strChoice, strError);
    CScopedMixerSystem scope(pSystem.get());
    if (!pSystem || pSystem->DeviceCount() == 0)
        return Fail(EXIT_NO_MIXER, "no mixer device (mixer \"" + strChoice + "\")" +
                                       (strError.empty() ? "" : ": " + strError));

    CRecordingLines lines(nullptr);
    // Handled before Open, so the model can be printed even for a mixer on which no recording line
    // can be selected.
    if (strCommand == "model")
        return PrintModel(lines.GetMixerSet());
    if (!lines.Open())
        return Fail(EXIT_NO_MIXER, "mixer device 0 (" + lines.GetDeviceName() +
                                       ") has no recording lines that can be selected");
    if (strCommand == "lines")
        return PrintLines(lines);

    long nSlot = 0;
    if (!ParseNumber(args[1], lines.GetSlotCount() - 1, nSlot))
        return Fail(EXIT_USAGE, "\"" + args[1] + "\" is not a recording line (0 to " +
                                    std::to_string(lines.GetSlotCount() - 1) + ")");
    const int nLine = static_cast<int>(nSlot);
    if (strCommand == "select")
    {
        if (!lines.GetSelectionControl(nLine))
            return Fail(EXIT_FAILED, "line " + args[1] + " cannot be selected on this mixer");
        // The selection is read again after the change, so the test below judges what the mixer
        // reports. It must show this line as selected and no second one beside it.
        lines.SelectOnly(nLine);
        lines.RereadSelection();
        if (!lines.IsSelected(nLine) || lines.IsMultipleSelected())
            return Fail(EXIT_FAILED, "the mixer did not take the selection of line " + args[1]);
        return EXIT_SUCCESS;
    }
    long nValue = 0;
    if (!ParseNumber(args[2], 65535, nValue))
        return Fail(EXIT_USAGE, "\"" + args[2] + "\" is not a volume (0 to 65535)");
    if (!lines.HasVolumeControl(nLine))
        return Fail(EXIT_FAILED, "line " + args[1] + " has no volume control");
    lines.SetVolume(nLine, static_cast<unsigned int>(nValue));
    // The volume is read back and must match exactly; a mixer that settles on a neighbouring value
    // counts as a failure.
    if (lines.GetVolume(nLine) != static_cast<unsigned int>(nValue))
        return Fail(EXIT_FAILED, "the mixer did not take the volume of line " + args[1]);
    return EXIT_SUCCESS;
}
