#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

class IEngineHost;

// One automation object, made by the class factory for each creation request. It holds no state
// of its own: every method acts on the engine through the host. Calls that need the frame are
// refused (FALSE, or nothing) while the engine has not initialised; calls larger than
// kMaxBusCallBytes and windows past the connection's bound are refused with LimitsExceeded.
class CEngineCmdTarget : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "QX7REngine.Application")
    // The dispatch interface identifier and the dispatch identifiers are shown as annotations.
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"QX7REngine.Application\">\n"
                "    <annotation name=\"QX7REngine.IID\" "
                "value=\"{40897225-9306-11D1-964F-000001058168}\"/>\n"
                "    <method name=\"RegisterClientApp\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"1\"/>\n"
                "      <arg name=\"window\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                "      <arg name=\"showSplash\" type=\"b\" direction=\"in\"/>\n"
                "      <arg name=\"startLocked\" type=\"b\" direction=\"in\"/>\n"
                "      <arg type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Lock\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"2\"/>\n"
                "      <arg type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"UnLock\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"3\"/>\n"
                "      <arg type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"SetInputToLine\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"4\"/>\n"
                "      <arg type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"SettingsDialog\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"5\"/>\n"
                "    </method>\n"
                "    <method name=\"SetAutoAdjustVolume\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"6\"/>\n"
                "      <arg name=\"on\" type=\"b\" direction=\"in\"/>\n"
                "      <arg name=\"lowDb\" type=\"n\" direction=\"in\"/>\n"
                "      <arg name=\"highDb\" type=\"n\" direction=\"in\"/>\n"
                "    </method>\n"
                "    <method name=\"InitEngine\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"7\"/>\n"
                "      <arg name=\"showSplash\" type=\"b\" direction=\"in\"/>\n"
                "      <arg name=\"startLocked\" type=\"b\" direction=\"in\"/>\n"
                "      <arg name=\"checkWizard\" type=\"b\" direction=\"in\"/>\n"
                "      <arg type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"LockInputToCD\">\n"
                "      <annotation name=\"QX7REngine.DispId\" value=\"8\"/>\n"
                "      <arg type=\"b\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Invoke\">\n"
                "      <arg name=\"dispid\" type=\"i\" direction=\"in\"/>\n"
                "      <arg name=\"args\" type=\"av\" direction=\"in\"/>\n"
                "      <arg type=\"v\" direction=\"out\"/>\n"
                "    </method>\n"
                "    <method name=\"Release\"/>\n"
                "  </interface>\n")

public:
    // onFinalRelease is called once, after the object's own release work, with this object.
    CEngineCmdTarget(IEngineHost* pHost, QString strCreator,
                     std::function<void(CEngineCmdTarget*)> onFinalRelease,
                     QObject* pParent = nullptr);

    // The unique bus name of the connection that created this object (empty off the bus).
    const QString& Creator() const { return m_strCreator; }
    bool IsReleased() const { return m_bReleased; }

    // Calls a method by dispatch identifier with its parameters in order. False and an error
    // name and text when the identifier, the number or a type of the arguments is wrong.
    bool InvokeById(int nDispId, const QVariantList& args, QVariant& result, QString& strErrorName,
                    QString& strErrorText);

    // The last reference went away: the object refuses every further call and goes (the class
    // factory ends the engine when no object is left).
    void OnFinalRelease();

public slots:
    bool RegisterClientApp(int nWindow, const QString& strName, bool bShowSplash,
                           bool bStartLocked);
    bool Lock();
    bool UnLock();
    bool SetInputToLine();
    void SettingsDialog();
    void SetAutoAdjustVolume(bool bOn, short nLowDb, short nHighDb);
    bool InitEngine(bool bShowSplash, bool bStartLocked, bool bCheckWizard);
    bool LockInputToCD();
    QDBusVariant Invoke(int nDispId, const QVariantList& args);
    void Release();

private:
    QString CallerName() const;
    // A call too large for any method is answered with an error; true then.
    bool RefuseOversizedCall();
    // While another call's initialisation runs, a call that would initialise waits for its
    // result: the reply is sent when it ends (as a variant for Invoke). False when deferred or
    // when off the bus (then the call is refused).
    bool DeferUntilInitialized();

    IEngineHost* m_pHost;
    QString m_strCreator;
    std::function<void(CEngineCmdTarget*)> m_onFinalRelease;
    bool m_bReleased = false;
    bool m_bInInvoke = false;
};
