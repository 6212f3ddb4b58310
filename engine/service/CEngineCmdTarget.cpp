#include "CEngineCmdTarget.h"

#include "AutomationNames.h"
#include "IEngineHost.h"

#include "buswindow/BusLimits.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaType>

#include <limits>

using namespace zephra::engine;

namespace
{

const char kErrorBadCount[] = "QX7REngine.Error.BadParamCount";
const char kErrorTypeMismatch[] = "QX7REngine.Error.TypeMismatch";
const char kErrorOverflow[] = "QX7REngine.Error.Overflow";
const char kErrorMemberNotFound[] = "QX7REngine.Error.MemberNotFound";

// Takes off one QDBusVariant layer; other values come back as they are.
QVariant Unwrapped(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Integer value of an automation argument: booleans and integers of any width convert.
bool ToInteger(const QVariant& raw, qlonglong& nValue)
{
    const QVariant value = Unwrapped(raw);
    switch (value.metaType().id())
    {
    case QMetaType::Bool:
        // An integer parameter given true therefore receives -1; Bool turns it back into true,
        // since it tests for nonzero.
        nValue = value.toBool() ? -1 : 0; // VARIANT_TRUE
        return true;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        nValue = value.toLongLong();
        return true;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Values above the signed 64-bit maximum cannot be held in nValue. The caller reports them
        // as a type mismatch.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qlonglong>::max()))
            return false;
        nValue = value.toLongLong();
        return true;
    // Strings and floating-point values are not converted: the text "12" is refused where a number
    // is expected.
    default:
        return false;
    }
}

// Reads the arguments of one call by reference, so it must not outlive the list and the error
// strings. Each reader returns false with the error filled in, which lets callers chain them with
// || and report the first failure. Count has to come first, because the readers index the list
// without checking its size.
struct SArgs
{
    const QVariantList& list;
    QString& strErrorName;
    QString& strErrorText;

    bool Count(int nExpected)
    {
        if (list.size() == nExpected)
            return true;
        strErrorName = QString::fromLatin1(kErrorBadCount);
        strErrorText =
            QStringLiteral("expected %1 arguments, got %2").arg(nExpected).arg(list.size());
        return false;
    }
    bool Fail(const char* pszName, int nIndex, const char* pszWhat)
    {
        // Indexes count from 0 but the text counts from 1, so index 0 is reported as "argument 1".
        strErrorName = QString::fromLatin1(pszName);
        strErrorText =
            QStringLiteral("argument %1: %2").arg(nIndex + 1).arg(QLatin1String(pszWhat));
        return false;
    }
    bool Bool(int nIndex, bool& bValue)
    {
        qlonglong n = 0;
        if (!ToInteger(list[nIndex], n))
            return Fail(kErrorTypeMismatch, nIndex, "a boolean is expected");
        bValue = n != 0;
        return true;
    }
    bool Long(int nIndex, int& nValue)
    {
        qlonglong n = 0;
        if (!ToInteger(list[nIndex], n))
            return Fail(kErrorTypeMismatch, nIndex, "an integer is expected");
        // A window handle may arrive as a 32-bit unsigned number.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<std::uint32_t>::max())
            return Fail(kErrorOverflow, nIndex, "the value does not fit 32 bits");
        // Accepts -2147483648 to 4294967295 and keeps the low 32 bits. 3000000000 becomes
        // -1294967296, which RegisterClientApp casts back to 3000000000; a small negative such as
        // -5 stays -5.
        nValue = static_cast<int>(static_cast<std::uint32_t>(n));
        return true;
    }
    bool Short(int nIndex, short& nValue)
    {
        qlonglong n = 0;
        if (!ToInteger(list[nIndex], n))
            return Fail(kErrorTypeMismatch, nIndex, "an integer is expected");
        // Unlike Long, this makes no allowance for unsigned input: 40000 is refused rather than
        // wrapped to -25536.
        if (n < std::numeric_limits<short>::min() || n > std::numeric_limits<short>::max())
            return Fail(kErrorOverflow, nIndex, "the value does not fit 16 bits");
        nValue = static_cast<short>(n);
        return true;
    }
    bool String(int nIndex, QString& strValue)
    {
        const QVariant value = Unwrapped(list[nIndex]);
        if (value.metaType().id() != QMetaType::QString)
            return Fail(kErrorTypeMismatch, nIndex, "a string is expected");
        strValue = value.toString();
        return true;
    }
};

} // namespace

CEngineCmdTarget::CEngineCmdTarget(IEngineHost* pHost, QString strCreator,
                                   std::function<void(CEngineCmdTarget*)> onFinalRelease,
                                   QObject* pParent)
    : QObject(pParent), m_pHost(pHost), m_strCreator(std::move(strCreator)),
      m_onFinalRelease(std::move(onFinalRelease))
{
}

// The unique bus name of the caller, or empty for a call from within the process, in which case
// the host sets up no watch for the client.
QString CEngineCmdTarget::CallerName() const
{
    return calledFromDBus() ? message().service() : QString();
}

bool CEngineCmdTarget::RefuseOversizedCall()
{
    using namespace zephra::platform;
    if (!calledFromDBus() || BusCallBytes(message()) <= kMaxBusCallBytes)
        return false;
    sendErrorReply(QString::fromLatin1(kBusLimitsExceeded),
                   QStringLiteral("calls of more than %1 bytes are refused").arg(kMaxBusCallBytes));
    return true;
}

// Puts off the reply to a call that came in during the initialisation. On the bus, the false
// returned here is not sent, because the delayed reply takes its place; off the bus there is no
// reply to delay, and false is the answer.
bool CEngineCmdTarget::DeferUntilInitialized()
{
    if (!calledFromDBus())
        return false;
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    // Read now, because Invoke has cleared the flag by the time the callback runs. A caller of
    // Invoke expects a variant, a caller by name a plain boolean, so the late reply must have the
    // matching type.
    const bool bVariant = m_bInInvoke;
    // Captures copies of the message and the connection but not this, since the object may be
    // released before the initialisation ends.
    m_pHost->WhenInitialized(
        [call, bus, bVariant](bool bResult) mutable
        {
            const QVariant value =
                bVariant ? QVariant::fromValue(QDBusVariant(QVariant(bResult))) : QVariant(bResult);
            bus.send(call.createReply(value));
        });
    return false;
}

bool CEngineCmdTarget::RegisterClientApp(int nWindow, const QString& strName, bool bShowSplash,
                                         bool bStartLocked)
{
    if (m_bReleased || RefuseOversizedCall())
        return false;
    if (nWindow != 0 && !m_pHost->AddClient(static_cast<std::uint32_t>(nWindow),
                                            strName.toStdString(), CallerName().toStdString()))
    {
        if (calledFromDBus())
            sendErrorReply(
                QString::fromLatin1(zephra::platform::kBusLimitsExceeded),
                QStringLiteral("this connection has registered as many windows as it may"));
        return false;
    }
    if (!m_pHost->IsInitialized() && m_pHost->IsInitializing())
        return DeferUntilInitialized();
    if (!m_pHost->IsInitialized())
    {
        m_pHost->SetStartFlags(bShowSplash, bStartLocked, true);
        return m_pHost->Initialize();
    }
    if (bStartLocked && m_pHost->HasFrame())
        m_pHost->StopCapture();
    return true;
}

bool CEngineCmdTarget::Lock()
{
    if (m_bReleased || !m_pHost->HasFrame())
        return false;
    // True means that the command was handed to the frame, not that the frame reached the locked
    // state.
    m_pHost->SendFrameCommand(ID_APP_LOCK);
    return true;
}

bool CEngineCmdTarget::UnLock()
{
    if (m_bReleased || !m_pHost->HasFrame())
        return false;
    m_pHost->SendFrameCommand(ID_APP_UNLOCK);
    return true;
}

bool CEngineCmdTarget::SetInputToLine()
{
    if (m_bReleased || !m_pHost->HasFrame())
        return false;
    // The wizard counts as seen even if selecting the line then fails.
    m_pHost->SetWizardSeen(1);
    return m_pHost->SelectLineInput();
}

void CEngineCmdTarget::SettingsDialog()
{
    if (m_bReleased || !m_pHost->HasFrame())
        return;
    // Posted, so the call returns to the client before the command runs.
    m_pHost->PostFrameCommand(ID_APP_SETTINGS);
}

void CEngineCmdTarget::SetAutoAdjustVolume(bool bOn, short nLowDb, short nHighDb)
{
    if (m_bReleased || !m_pHost->HasFrame())
        return;
    m_pHost->SetAutoAdjustVolume(bOn, nLowDb, nHighDb);
}

// Follows the same three cases as RegisterClientApp, but adds no client and lets the caller choose
// the wizard check.
bool CEngineCmdTarget::InitEngine(bool bShowSplash, bool bStartLocked, bool bCheckWizard)
{
    if (m_bReleased)
        return false;
    if (!m_pHost->IsInitialized() && m_pHost->IsInitializing())
        return DeferUntilInitialized();
    if (!m_pHost->IsInitialized())
    {
        m_pHost->SetStartFlags(bShowSplash, bStartLocked, bCheckWizard);
        // Turning the check off is not enough, because the initialisation also opens the wizard
        // when the seen value is 0. The value has to be stored before Initialize, which reads the
        // settings afresh and overwrites the member.
        if (!bCheckWizard && m_pHost->GetHasSeenWizard() != 1)
            m_pHost->SetWizardSeen(1);
        return m_pHost->Initialize();
    }
    if (bStartLocked && m_pHost->HasFrame())
        m_pHost->StopCapture();
    return true;
}

bool CEngineCmdTarget::LockInputToCD()
{
    if (m_bReleased || !m_pHost->HasFrame())
        return false;
    m_pHost->SetWizardSeen(1);
    return m_pHost->LockInputToCD();
}

// False means that the call itself was wrong, with the error name and text filled in. A method
// that ran and answered false still gives true here, with false in the result.
bool CEngineCmdTarget::InvokeById(int nDispId, const QVariantList& args, QVariant& result,
                                  QString& strErrorName, QString& strErrorText)
{
    SArgs a{args, strErrorName, strErrorText};
    // Methods without a result answer an empty string.
    result = QVariant(QString());
    switch (nDispId)
    {
    case DISPID_REGISTERCLIENTAPP:
    {
        int nWindow = 0;
        QString strName;
        bool bShowSplash = false, bStartLocked = false;
        if (!a.Count(4) || !a.Long(0, nWindow) || !a.String(1, strName) ||
            !a.Bool(2, bShowSplash) || !a.Bool(3, bStartLocked))
            return false;
        result = RegisterClientApp(nWindow, strName, bShowSplash, bStartLocked);
        return true;
    }
    case DISPID_LOCK:
        if (!a.Count(0))
            return false;
        result = Lock();
        return true;
    case DISPID_UNLOCK:
        if (!a.Count(0))
            return false;
        result = UnLock();
        return true;
    case DISPID_SETINPUTTOLINE:
        if (!a.Count(0))
            return false;
        result = SetInputToLine();
        return true;
    case DISPID_SETTINGSDIALOG:
        if (!a.Count(0))
            return false;
        SettingsDialog();
        return true;
    case DISPID_SETAUTOADJUSTVOLUME:
    {
        bool bOn = false;
        short nLow = 0, nHigh = 0;
        if (!a.Count(3) || !a.Bool(0, bOn) || !a.Short(1, nLow) || !a.Short(2, nHigh))
            return false;
        SetAutoAdjustVolume(bOn, nLow, nHigh);
        return true;
    }
    case DISPID_INITENGINE:
    {
        bool bShowSplash = false, bStartLocked = false, bCheckWizard = false;
        if (!a.Count(3) || !a.Bool(0, bShowSplash) || !a.Bool(1, bStartLocked) ||
            !a.Bool(2, bCheckWizard))
            return false;
        result = InitEngine(bShowSplash, bStartLocked, bCheckWizard);
        return true;
    }
    case DISPID_LOCKINPUTTOCD:
        if (!a.Count(0))
            return false;
        result = LockInputToCD();
        return true;
    default:
        strErrorName = QString::fromLatin1(kErrorMemberNotFound);
        strErrorText = QStringLiteral("no method with dispatch identifier %1").arg(nDispId);
        return false;
    }
}

QDBusVariant CEngineCmdTarget::Invoke(int nDispId, const QVariantList& args)
{
    QVariant result;
    QString strErrorName, strErrorText;
    if (RefuseOversizedCall())
        return QDBusVariant(QVariant(QString()));
    m_bInInvoke = true;
    const bool bOk = InvokeById(nDispId, args, result, strErrorName, strErrorText);
    m_bInInvoke = false;
    if (!bOk)
    {
        if (calledFromDBus())
            sendErrorReply(strErrorName, strErrorText);
        return QDBusVariant(QVariant(QString()));
    }
    return QDBusVariant(result);
}

void CEngineCmdTarget::Release()
{
    OnFinalRelease();
}

void CEngineCmdTarget::OnFinalRelease()
{
    if (m_bReleased)
        return;
    m_bReleased = true;
    if (m_onFinalRelease)
        m_onFinalRelease(this);
}
