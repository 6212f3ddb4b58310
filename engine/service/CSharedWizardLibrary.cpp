#include "IWizardLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef ZEPHRA_LIBDIR
#define ZEPHRA_LIBDIR "/usr/local/lib"
#endif

IWizardLibrary::EResult CSharedWizardLibrary::Run()
{
    const QString strBeside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/libCfgassist.so");
    const QString strPath =
        QFileInfo::exists(strBeside) ? strBeside : QStringLiteral(ZEPHRA_LIBDIR "/libCfgassist.so");
    void* pLibrary = dlopen(strPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
        return kNoLibrary;
    using FnRun = int (*)();
    auto fnRun = reinterpret_cast<FnRun>(dlsym(pLibrary, "RunConfigurationWizard"));
    EResult result = kNoEntry;
    if (fnRun)
    {
        fnRun(); // its result is not used
        result = kRan;
    }
    dlclose(pLibrary);
    return result;
}
