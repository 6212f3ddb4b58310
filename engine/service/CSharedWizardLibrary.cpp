/*
 * Loads the wizard's library, calls its entry point on the calling thread and unloads it again,
 * reporting which of these stages was reached.
 */
#include "IWizardLibrary.h"

#include "CEngineFiles.h"
#include "diagnostics/Diagnostics.h"

#include <dlfcn.h>

using namespace zephra::platform;

CSharedWizardLibrary::CSharedWizardLibrary(QString strProgramDirectory)
    : m_strProgramDirectory(std::move(strProgramDirectory))
{
}

IWizardLibrary::EResult CSharedWizardLibrary::Run()
{
    const QString strPath = CEngineFiles(m_strProgramDirectory).WizardLibrary();
    // RTLD_NOW resolves every function at load time, so an unresolved one gives kNoLibrary here
    // instead of stopping the wizard midway.
    void* pLibrary = dlopen(strPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
    {
        qCWarning(lcFiles, "the wizard library does not load: %s", dlerror());
        return kNoLibrary;
    }
    using FnRun = int (*)();
    auto fnRun = reinterpret_cast<FnRun>(dlsym(pLibrary, "RunConfigurationWizard"));
    EResult result = kNoEntry;
    if (fnRun)
    {
        fnRun(); // its result is not used
        result = kRan;
    }
    else
        qCWarning(lcFiles, "%s has no RunConfigurationWizard", qPrintable(strPath));
    // Reached with or without the entry point, so each successful dlopen is balanced.
    dlclose(pLibrary);
    return result;
}
