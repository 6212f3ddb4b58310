// The client's dialogs with the parent the client really gives them: the skinned main window.
// They look as the same dialog without a parent (the desktop's style, not the skin's colours),
// and carry the client's menu icon.
#include "CClientSettingsDlg.h"
#include "CClientUi.h"
#include "CConnectionDlg.h"
#include "CDialUpDlg.h"
#include "CFirewallDlg.h"
#include "CLoginDlg.h"
#include "CProxyDlg.h"
#include "CRasApi.h"
#include "CUnknownSignalDlg.h"
#include "CUserInfoDlg.h"
#include "DialogTestSupport.h"
#include "MainWindowTestSupport.h"
#include "ProgramIcon.h"
#include "ras/CScriptedRas.h"

#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>
#include <memory>

namespace
{

using FMakeDialog = std::function<std::unique_ptr<QDialog>(QWidget* pParent)>;

QImage Picture(QDialog& dialog)
{
    if (!ShowActive(dialog))
        return QImage();
    QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    dialog.hide();
    return picture;
}

QImage IconPicture(const QIcon& icon, int nSize)
{
    return icon.pixmap(nSize, nSize).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int Luminance(QRgb rgb)
{
    return qGray(rgb);
}

// The largest brightness difference between the radio button's indicator and the background
// beside its text.
int IndicatorContrast(QRadioButton& radio)
{
    const QImage picture = radio.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&radio);
    const QRect indicator =
        radio.style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, &radio);
    const int nBackground = Luminance(picture.pixel(picture.width() - 2, picture.height() / 2));
    int nContrast = 0;
    for (int y = indicator.top(); y <= indicator.bottom(); ++y)
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            nContrast = qMax(nContrast, qAbs(Luminance(picture.pixel(x, y)) - nBackground));
    return nContrast;
}

// The check box's text, without its indicator.
QImage CheckBoxText(QCheckBox& box)
{
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect text = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    return box.grab().toImage().copy(text);
}

} // namespace

class DialogParentTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SDialogWorld> m_pWorld;
    std::unique_ptr<CRasApi> m_pRas;
    zephra::platform::HRASCONN m_hRasConn = 0;

    std::vector<std::pair<const char*, FMakeDialog>> Dialogs()
    {
        SDialogWorld& w = *m_pWorld;
        return {
            {"login-237", [](QWidget* p) { return std::make_unique<CLoginDlg>(p); }},
            {"user-238", [&w](QWidget* p)
             { return std::make_unique<CUserInfoDlg>(w.profile, true, &w.clock, p); }},
            {"settings-266",
             [&w](QWidget* p) {
                 return std::make_unique<CClientSettingsDlg>(w.profile, w.browsers, w.actions,
                                                             &w.clock, p);
             }},
            {"connection-252", [&w](QWidget* p)
             { return std::make_unique<CConnectionDlg>(w.profile, w.actions, false, p); }},
            {"unknown-signal", [](QWidget* p) { return std::make_unique<CUnknownSignalDlg>(p); }},
            {"dialup-256", [this, &w](QWidget* p)
             { return std::make_unique<CDialUpDlg>(w.profile, *m_pRas, m_hRasConn, p); }},
        };
    }

private slots:
    void initTestCase() { UseTemporaryConfigHome(); }

    void init()
    {
        m_pWorld = std::make_unique<SDialogWorld>();
        m_pWorld->profile.m_strFirstName = "Zoë";
        m_pWorld->profile.m_nConnectionType = 2;
        m_pWorld->profile.m_bFollowUrl = true;
        m_pWorld->actions.m_entries = {"Mobile broadband"};
        auto pScripted = std::make_unique<zephra::platform::CScriptedRas>();
        pScripted->m_entries = {"Mobile broadband"};
        m_pRas = std::make_unique<CRasApi>(std::move(pScripted));
    }

    void cleanup()
    {
        m_pRas.reset();
        m_pWorld.reset();
    }

    // The skin's colours stay on the skin: every dialog, and the dialogs those open, are drawn
    // pixel for pixel as without the main window.
    void dialogsLookAsWithoutTheMainWindow()
    {
        SMainWindowBed bed;
        for (const auto& [pszName, make] : Dialogs())
        {
            const std::unique_ptr<QDialog> pParented = make(&bed.window);
            const std::unique_ptr<QDialog> pAlone = make(nullptr);
            QCOMPARE(pParented->parentWidget(), &bed.window);
            const QImage parented = Picture(*pParented);
            QVERIFY2(!parented.isNull() && parented == Picture(*pAlone), pszName);
            SaveImage(pParented.get(), QStringLiteral("parented-%1").arg(QLatin1String(pszName)));
        }
        // Second-level dialogs: proxy over the connection dialog, firewall over the settings.
        const std::unique_ptr<QDialog> pConnection = Dialogs()[3].second(&bed.window);
        CProxyDlg proxy(QStringLiteral("proxy.example.net"), QStringLiteral("8080"),
                        pConnection.get());
        CProxyDlg proxyAlone(QStringLiteral("proxy.example.net"), QStringLiteral("8080"));
        QVERIFY(Picture(proxy) == Picture(proxyAlone));
        SaveImage(&proxy, QStringLiteral("parented-proxy-262"));
        const std::unique_ptr<QDialog> pSettings = Dialogs()[2].second(&bed.window);
        CFirewallDlg firewall(m_pWorld->profile, m_pWorld->actions, pSettings.get());
        CFirewallDlg firewallAlone(m_pWorld->profile, m_pWorld->actions);
        QVERIFY(Picture(firewall) == Picture(firewallAlone));
        SaveImage(&firewall, QStringLiteral("parented-firewall-264"));
    }

    // What the trial saw on the skin's colours: unchecked radio buttons that did not show, and
    // disabled controls drawn like enabled ones.
    void choicesAndDisabledControlsCanBeTold()
    {
        SMainWindowBed bed;
        CClientSettingsDlg settings(m_pWorld->profile, m_pWorld->browsers, m_pWorld->actions,
                                    &m_pWorld->clock, &bed.window);
        QVERIFY(ShowActive(settings));
        // "Collect URL" and the browser choice that is not taken: both unchecked.
        auto* pOpenNew = Control<QRadioButton>(&settings, 1076);
        QVERIFY(pOpenNew);
        for (int nId : {1070, pOpenNew->isChecked() ? 1077 : 1076})
        {
            auto* pRadio = Control<QRadioButton>(&settings, nId);
            QVERIFY(pRadio && !pRadio->isChecked());
            QVERIFY2(IndicatorContrast(*pRadio) > 40, qPrintable(pRadio->text()));
        }

        CConnectionDlg connection(m_pWorld->profile, m_pWorld->actions, false, &bed.window);
        QVERIFY(ShowActive(connection));
        // A LAN user: the dial-up prompt is disabled until dial-up is chosen; its text tells.
        auto* pPrompt = Control<QCheckBox>(&connection, 1027);
        QVERIFY(pPrompt && !pPrompt->isEnabled());
        const QImage disabled = CheckBoxText(*pPrompt);
        Click(&connection, 1025);
        QVERIFY(pPrompt->isEnabled());
        QVERIFY(CheckBoxText(*pPrompt) != disabled);
    }

    // The client's windows carry its menu icon: the main window, and each dialog the client's
    // windows run over it.
    void windowsCarryTheMenuIcon()
    {
        CClientUi ui([]() -> CClientApp& { std::abort(); });
        CFakeMainFrameLogic logic;
        const std::unique_ptr<IMainFrameView> pView = ui.CreateMainWindow(logic);
        auto* pMain = dynamic_cast<CMainFrameWnd*>(pView.get());
        QVERIFY(pMain);
        pMain->show();

        const QImage menuIcon(QStringLiteral(ZEPHRA_MENU_ICON_48));
        QVERIFY(!menuIcon.isNull());
        QCOMPARE(IconPicture(pMain->windowIcon(), 48),
                 menuIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(IconPicture(QGuiApplication::windowIcon(), 48),
                 IconPicture(ProgramIcon(EProgramIcon::Client), 48));

        bool bSeen = false;
        WhenModal(
            [&](QWidget* pModal)
            {
                QCOMPARE(pModal->parentWidget(), pMain);
                QVERIFY(!pModal->windowIcon().isNull());
                QCOMPARE(IconPicture(pModal->windowIcon(), 48),
                         IconPicture(pMain->windowIcon(), 48));
                bSeen = true;
            });
        ui.RunNewUserDialog(m_pWorld->profile);
        QVERIFY(bSeen);

        // A message box without a parent (the first-start message, zprupdate's boxes) as well.
        QMessageBox box(QMessageBox::Information, QStringLiteral("Zephra"),
                        QStringLiteral("Hello"));
        QCOMPARE(IconPicture(box.windowIcon(), 48), IconPicture(pMain->windowIcon(), 48));
    }
};

QTEST_MAIN(DialogParentTest)
#include "DialogParentTest.moc"
