#pragma once

#include <QString>

// The configuration wizard's library, loaded for one call of RunConfigurationWizard.
class IWizardLibrary
{
public:
    enum EResult
    {
        kRan,
        kNoLibrary, // the library does not load
        kNoEntry,   // it loads but has no RunConfigurationWizard
    };
    virtual ~IWizardLibrary() = default;
    // Loads the library, runs the wizard to its end, frees the library.
    virtual EResult Run() = 0;
};

// The real library: libCfgassist.so beside the program, else in the installed library folder
// (CEngineFiles).
class CSharedWizardLibrary : public IWizardLibrary
{
public:
    explicit CSharedWizardLibrary(QString strProgramDirectory);
    EResult Run() override;

private:
    QString m_strProgramDirectory;
};
