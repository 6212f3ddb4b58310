#include "IWizardLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef ZEPHRA_BUILD_WIZARD
#define ZEPHRA_BUILD_WIZARD ""
#endif
#ifndef ZEPHRA_LIBDIR
#define ZEPHRA_LIBDIR "/usr/local/lib"
#endif

IWizardLibrary::EResult CSharedWizardLibrary::Run()
{
    const QString strBeside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/libCfgassist.so");
    // Beside the program, else the one of the build tree it was built in, else the installed.
    const QString strBuilt = QStringLiteral(ZEPHRA_BUILD_WIZARD);
    QString strPath = QStringLiteral(ZEPHRA_LIBDIR "/libCfgassist.so");
    if (QFileInfo::exists(strBeside))
        strPath = strBeside;
    else if (!strBuilt.isEmpty() && QFileInfo::exists(strBuilt))
        strPath = strBuilt;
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
