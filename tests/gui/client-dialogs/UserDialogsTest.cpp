/*
 * Drives three dialogs the way a user would, and checks what they leave on screen, in the profile
 * and on disk. An SDialogWorld supplies most tests with a profile, a clock, a folder for user
 * files and a record of the messages shown. Controls are reached by numeric id, where 1 is the
 * accepting button and 2 the cancelling one. A dialog that runs its own event loop blocks its
 * caller, so the WhenModal callback that will operate it has to be set up before the call that
 * opens it. User files have to be enumerated before a test relies on the profile's user list.
 */
#include "CLoginDlg.h"
#include "CUnknownSignalDlg.h"
#include "CUserInfoDlg.h"
#include "DialogHelpers.h"
#include "DialogTestSupport.h"
#include "IHistoryHost.h"
#include "UserInfoRules.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <fstream>

namespace
{

// Copies the entries out in display order, so that a single comparison covers order, spelling and
// count at once.
QStringList Items(QComboBox* pCombo)
{
    QStringList items;
    for (int i = 0; i < pCombo->count(); ++i)
        items << pCombo->itemText(i);
    return items;
}

// The password field of a user file: the int32 byte count after the version.
std::string StoredPassword(const CUserProfile& profile, const std::string& strName)
{
    // Reading the file rather than the profile's memory proves that a save reached the disk. The
    // two marker strings make a comparison fail with a readable reason, where an empty string
    // could pass for a user without a password.
    std::vector<std::uint8_t> buffer;
    if (!profile.ReadUserFile(strName, buffer) || buffer.size() < 8)
        return "<unreadable>";
    // The length is stored low byte first: bytes 03 00 00 00 give 3. The top byte is cast to
    // unsigned before the shift, because a value of 128 or more shifted by 24 does not fit in a
    // signed int.
    const std::uint32_t nLength =
        buffer[4] | buffer[5] << 8 | buffer[6] << 16 | static_cast<std::uint32_t>(buffer[7]) << 24;
    // The subtraction cannot wrap, since buffers shorter than 8 bytes have already returned. The
    // check keeps the string built below inside the buffer: a 12-byte file may claim 4 characters
    // at most.
    if (nLength > buffer.size() - 8)
        return "<damaged>";
    return std::string(buffer.begin() + 8, buffer.begin() + 8 + nLength);
}

// Fills the new-user dialog's required fields.
void FillNewUser(QWidget* pDialog, const QString& strFirstName, const QString& strDate)
{
    // Sets just the first name, the date of birth and one of the two gender buttons. Last name,
    // middle name and password stay as they are, so a dialog accepted after this call shows that
    // those are optional.
    Control<QLineEdit>(pDialog, 1011)->setText(strFirstName);
    Control<QLineEdit>(pDialog, 1017)->setText(strDate);
    Control<QRadioButton>(pDialog, 1015)->setChecked(true);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself
// but fills the table for the slot it is named after, which then runs once per row.
class UserDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The last user's name is written through a
    // static function and not through a test's own world, so the place it goes to has to be
    // switched before any test writes it.
    void initTestCase() { UseTemporaryConfigHome(); }

    void loginPresetsLastUserInSortedListWithFocusOnPassword()
    {
        SDialogWorld world;
        // The mixed case matters: the list is expected as Anna, Bert, bob, Carl, whereas plain
        // byte order would put the lower-case bob after Carl.
        for (const char* pszName : {"Carl", "bob", "Anna", "Bert"})
            world.AddUser(pszName);
        world.profile.EnumerateUsers();
        CUserProfile::WriteLastUser("bob");

        // One dialog object is run three times below, so each run must set up its list and
        // selection afresh.
        CLoginDlg dialog;
        std::string strChosen;
        std::string strPassword;
        // The callback works inside the event loop of Run, hence its place before the call. A
        // check that fails in it returns from the lambda alone, skipping the rest of the callback,
        // while the test function carries on after Run.
        WhenModal(
            [&](QWidget* pModal)
            {
                QCOMPARE(pModal, &dialog);
                auto* pCombo = Control<QComboBox>(pModal, 1009);
                QVERIFY(!pCombo->isEditable());
                QCOMPARE(Items(pCombo), QStringList({"Anna", "Bert", "bob", "Carl"}));
                QCOMPARE(pCombo->currentText(), QStringLiteral("bob"));
                auto* pPassword = Control<QLineEdit>(pModal, 1010);
                QCOMPARE(pPassword->echoMode(), QLineEdit::Password);
                QCOMPARE(QApplication::focusWidget(), pPassword);
                QCOMPARE(Control<QPushButton>(pModal, 1017)->text(),
                         QStringLiteral("&New user..."));
                SaveImage(pModal, QStringLiteral("login-237"));
                QTest::keyClicks(pPassword, QStringLiteral("secret"));
                Click(pModal, 1);
            });
        // The empty second argument means no preset, which leaves the choice to the stored last
        // user, bob. The two strings are filled by the accepted run and compared below.
        QVERIFY(dialog.Run(world.profile.m_users, "", strChosen, strPassword));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zephra login"));
        QCOMPARE(strChosen, std::string("bob"));
        QCOMPARE(strPassword, std::string("secret"));

        // A given preset wins over "LastUser"; a name not in the list selects nothing, and OK
        // then stays open.
        WhenModal(
            [&](QWidget* pModal)
            {
                QCOMPARE(Control<QComboBox>(pModal, 1009)->currentText(), QStringLiteral("Carl"));
                Click(pModal, 2);
            });
        QVERIFY(!dialog.Run(world.profile.m_users, "Carl", strChosen, strPassword));
        WhenModal(
            [&](QWidget* pModal)
            {
                // Index -1 is Qt's value for a combo box with nothing selected. OK is pressed in
                // that state and must not close the dialog, so the callback needs the cancel
                // button afterwards to let Run return.
                QCOMPARE(Control<QComboBox>(pModal, 1009)->currentIndex(), -1);
                Click(pModal, 1);
                QVERIFY(pModal->isVisible());
                Click(pModal, 2);
            });
        QVERIFY(!dialog.Run(world.profile.m_users, "Zed", strChosen, strPassword));
    }

    void loginNewUserAddsAndSelectsTheName()
    {
        SDialogWorld world;
        world.AddUser("Mia");
        world.profile.EnumerateUsers();
        // A user is loaded: the new user is made beside her, not by renaming her.
        world.profile.LoadUser("Mia");
        QCOMPARE(world.profile.m_strSavedName, std::string("Mia"));
        CLoginDlg dialog;
        // The new-user button needs a profile to add to and a clock to judge the date of birth by.
        // The login test above never presses that button and so does without this call.
        dialog.SetProfile(&world.profile, &world.clock);
        std::string strChosen;
        std::string strPassword;
        WhenModal(
            [&](QWidget* pLogin)
            {
                // Two modal dialogs are nested here. The inner callback is set up first, because
                // the click on 1017 returns only when the user dialog has closed again. The lines
                // after that click therefore already see the login list with Al added.
                WhenModal(
                    [&](QWidget* pUser)
                    {
                        QVERIFY(qobject_cast<CUserInfoDlg*>(pUser));
                        QVERIFY(static_cast<CUserInfoDlg*>(pUser)->m_bNewUser);
                        // Month and day are given without leading zeros, which the dialog has to
                        // accept as well as the two-digit form.
                        FillNewUser(pUser, QStringLiteral("Al"), QStringLiteral("3/4/1980"));
                        Click(pUser, 1);
                    });
                Click(pLogin, 1017);
                auto* pCombo = Control<QComboBox>(pLogin, 1009);
                QCOMPARE(Items(pCombo), QStringList({"Al", "Mia"}));
                QCOMPARE(pCombo->currentText(), QStringLiteral("Al"));
                Click(pLogin, 1);
            });
        QVERIFY(dialog.Run(world.profile.m_users, "Mia", strChosen, strPassword));
        // The preset was Mia, but the name just created has taken over the selection. The password
        // comes back empty because nothing was typed into the login field for Al.
        QCOMPARE(strChosen, std::string("Al"));
        QCOMPARE(strPassword, std::string());
        QVERIFY(world.profile.UserExists("Al"));
        // Both files have to exist: had Al been made by renaming the loaded user, Mia.USR would be
        // gone and the list would still hold one name.
        QVERIFY(QFile::exists(world.dir.filePath(QStringLiteral("Al.USR"))));
        QVERIFY(QFile::exists(world.dir.filePath(QStringLiteral("Mia.USR"))));
        QCOMPARE(world.profile.m_users.size(), std::size_t(2));
        QVERIFY(world.profile.UserExists("Mia"));
    }

    void newUserDialogOpensEmptyAndCapitalisesWhileTyping()
    {
        SDialogWorld world;
        CUserInfoDlg dialog(world.profile, true, &world.clock);
        QVERIFY(ShowActive(dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("User information"));
        // The date pattern is real text in the field, not a Qt placeholder, so it is still there
        // if the user presses OK without touching it. The refusal table has a row for that case.
        QCOMPARE(Control<QLineEdit>(&dialog, 1017)->text(), QStringLiteral("MM/DD/YYYY"));
        QVERIFY(!Control<QRadioButton>(&dialog, 1015)->isChecked());
        QVERIFY(!Control<QRadioButton>(&dialog, 1016)->isChecked());
        QVERIFY(!Control<QAbstractButton>(&dialog, 1021)->isChecked());
        // The two password fields stay disabled until the box 1021 is ticked.
        QVERIFY(!Control<QLineEdit>(&dialog, 1014)->isEnabled());
        QVERIFY(!Control<QLineEdit>(&dialog, 1018)->isEnabled());
        SaveImage(&dialog, QStringLiteral("user-information-238-new"));

        auto* pFirst = Control<QLineEdit>(&dialog, 1011);
        // Keys arrive one at a time, so the capital is made after the j and the other letters must
        // follow it. A caret thrown back to the front by the text change would scramble the word.
        QTest::keyClicks(pFirst, QStringLiteral("john"));
        QCOMPARE(pFirst->text(), QStringLiteral("John"));
        QCOMPARE(pFirst->cursorPosition(), 4);
        // Typing the first letter in front keeps the caret behind it.
        auto* pLast = Control<QLineEdit>(&dialog, 1012);
        // Setting the text from code leaves the lower-case m alone, and the key sent for Qt::Key_S
        // without Shift is a small s. The text passes through "smith" before it becomes "Smith".
        pLast->setText(QStringLiteral("mith"));
        pLast->setCursorPosition(0);
        QTest::keyClick(pLast, Qt::Key_S);
        QCOMPARE(pLast->text(), QStringLiteral("Smith"));
        QCOMPARE(pLast->cursorPosition(), 1);
        // Replacing a selection that ends at the front: the caret stays where typing left it.
        pLast->setSelection(0, 1);
        QTest::keyClick(pLast, Qt::Key_D);
        QCOMPARE(pLast->text(), QStringLiteral("Dmith"));
        QCOMPARE(pLast->cursorPosition(), 1);
        // The middle name is taken as typed.
        auto* pMiddle = Control<QLineEdit>(&dialog, 1022);
        QTest::keyClicks(pMiddle, QStringLiteral("lee"));
        QCOMPARE(pMiddle->text(), QStringLiteral("lee"));
    }

    void capitalKeepsASelection()
    {
        SDialogWorld world;
        CUserInfoDlg dialog(world.profile, true, &world.clock);
        QVERIFY(ShowActive(dialog));
        auto* pFirst = Control<QLineEdit>(&dialog, 1011);
        // An edit that leaves a selection behind (a paste keeps none, so set it by hand and
        // send the edit the letter that starts the text).
        pFirst->setText(QStringLiteral("nna"));
        // The key puts a small a in front of "nna", and the edit then turns "anna" into "Anna".
        pFirst->setCursorPosition(0);
        QTest::keyClick(pFirst, Qt::Key_A);
        QCOMPARE(pFirst->text(), QStringLiteral("Anna"));
        pFirst->setText(QStringLiteral("anna"));
        // Selects "nn" with the caret at its right end, position 1 + 2 = 3. Replacing a line
        // edit's text normally drops the selection, so the helper has to restore both the range
        // and the caret.
        pFirst->setSelection(1, 2);
        ::CapitalizeFirstLetter(pFirst);
        QCOMPARE(pFirst->text(), QStringLiteral("Anna"));
        QCOMPARE(pFirst->selectionStart(), 1);
        QCOMPARE(pFirst->selectedText(), QStringLiteral("nn"));
        QCOMPARE(pFirst->cursorPosition(), 3);
        pFirst->setText(QStringLiteral("anna"));
        // A negative length selects backwards: from 3 to 1, with the caret at the left end. The
        // selected text is the same "nn" as before, so only the caret position of 1 tells whether
        // the direction was kept.
        pFirst->setSelection(3, -2);
        ::CapitalizeFirstLetter(pFirst);
        QCOMPARE(pFirst->selectedText(), QStringLiteral("nn"));
        QCOMPARE(pFirst->cursorPosition(), 1);
    }

    void passwordFocusMovesAndMismatchComplains()
    {
        SDialogWorld world;
        CUserInfoDlg dialog(world.profile, true, &world.clock);
        QVERIFY(ShowActive(dialog));
        // Ticking the box enables both fields. They have to be enabled before the focus steps
        // below, since a disabled widget cannot take the focus.
        Click(&dialog, 1021);
        auto* pPassword = Control<QLineEdit>(&dialog, 1014);
        auto* pConfirm = Control<QLineEdit>(&dialog, 1018);
        auto* pFirst = Control<QLineEdit>(&dialog, 1011);
        QVERIFY(pPassword->isEnabled() && pConfirm->isEnabled());
        QCOMPARE(pPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(pConfirm->echoMode(), QLineEdit::Password);

        // The rules under test hang on focus changes, so the order of the setFocus calls is the
        // test itself: enter the password, leave it, and see where the focus ends up.
        pPassword->setFocus();
        QTest::keyClicks(pPassword, QStringLiteral("abc"));
        // Leaving the password for anywhere lands in the confirmation.
        pFirst->setFocus();
        QCOMPARE(QApplication::focusWidget(), pConfirm);
        QVERIFY(world.messages.Entries().empty());

        // One letter differs from "abc". Leaving the confirmation is the moment of comparison: one
        // message appears, the password is emptied and the focus goes back there instead of to the
        // first name.
        QTest::keyClicks(pConfirm, QStringLiteral("abd"));
        pFirst->setFocus();
        QCOMPARE(world.Texts(), std::vector<std::string>({kTextPasswordMismatch}));
        QCOMPARE(pPassword->text(), QString());
        QCOMPARE(QApplication::focusWidget(), pPassword);

        // OK with the two still different stays open without another message.
        FillNewUser(&dialog, QStringLiteral("Zoe"), QStringLiteral("1/1/1990"));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(!world.profile.UserExists("Zoe"));

        // Matching passwords leave quietly, and OK keeps the password.
        world.messages.Clear();
        // The messages were cleared just before, as the earlier complaint would otherwise still be
        // counted. The focus then passes through the confirmation and out of it, so the comparison
        // runs again, this time with equal texts.
        pPassword->setText(QStringLiteral("abd"));
        pConfirm->setFocus();
        pFirst->setFocus();
        QVERIFY(world.messages.Entries().empty());
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Checks the profile in memory and the file separately, because either one could be
        // updated without the other.
        QCOMPARE(world.profile.m_strPassword, std::string("abd"));
        QCOMPARE(StoredPassword(world.profile, "Zoe"), std::string("abd"));
    }

    void okRefusesInOrder_data()
    {
        // The focus column holds the id of the control that must have the focus after the refusal.
        // For a faulty field that is the field itself; where no single field is singled out it is
        // 1, the button that was clicked.
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("gender");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        const QString strGood = QStringLiteral("05/17/1971");
        QTest::newRow("no first name") << "" << strGood << true << kTextEnterFirstName << 1011;
        // A first name becomes a file name, so a path separator or ".." would lead out of the user
        // folder.
        QTest::newRow("first name with a slash")
            << "../x" << strGood << true << kTextFirstNameNotUsable << 1011;
        QTest::newRow("first name dot dot")
            << ".." << strGood << true << kTextFirstNameNotUsable << 1011;
        // 126 letters "é" are 252 bytes: ".USR" would not fit in a file name.
        QTest::newRow("first name of 252 bytes")
            << QString(126, QChar(0xE9)) << strGood << true << kTextFirstNameTooLong << 1011;
        // The name has two faults, 256 bytes in length and a slash. The expected message shows
        // that unusable characters are reported before length.
        QTest::newRow("first name of 256 bytes with a slash")
            << QString(255, QLatin1Char('a')) + "/" << strGood << true << kTextFirstNameNotUsable
            << 1011;
        // "+1" is not a date but a mark that the test replaces with the day after the clock's
        // today. A fixed date would not stay tied to the clock.
        QTest::newRow("date tomorrow") << "Zoe"
                                       << "+1" << true << kTextEnterBirthDate << 1017;
        QTest::newRow("date empty") << "Zoe"
                                    << "" << true << kTextEnterBirthDate << 1017;
        QTest::newRow("date untouched") << "Zoe"
                                        << "MM/DD/YYYY" << true << kTextEnterBirthDate << 1017;
        QTest::newRow("date with a time")
            << "Zoe"
            << "05/17/1971 10:00" << true << kTextEnterBirthDate << 1017;
        // Name, date and gender are all missing here, yet just the name is reported: the checks
        // stop at the first fault.
        QTest::newRow("first name before date") << ""
                                                << "" << false << kTextEnterFirstName << 1011;
        QTest::newRow("no gender") << "Zoe" << strGood << false << kTextStateGender << 1;
        QTest::newRow("existing user") << "Mia" << strGood << true << kTextUserExists << 1;
    }
    void okRefusesInOrder()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, date);
        QFETCH(bool, gender);
        QFETCH(QString, message);
        QFETCH(int, focus);
        SDialogWorld world;
        // Mia is there for the "existing user" row, and she makes the expected user count 1 in the
        // other rows too.
        world.AddUser("Mia");
        world.profile.EnumerateUsers();
        CUserInfoDlg dialog(world.profile, true, &world.clock);
        QVERIFY(ShowActive(dialog));
        Control<QLineEdit>(&dialog, 1011)->setText(firstName);
        // The date column is used as it stands, apart from "+1", which becomes tomorrow by the
        // same clock that the dialog uses.
        Control<QLineEdit>(&dialog, 1017)->setText(date == "+1" ? DateText(world.clock, 1) : date);
        Control<QRadioButton>(&dialog, 1015)->setChecked(gender);
        Click(&dialog, 1);
        QVERIFY(dialog.isVisible());
        // The whole list is compared, so a second message after the first would fail the row.
        QCOMPARE(world.Texts(), std::vector<std::string>({message.toStdString()}));
        QCOMPARE(QApplication::focusWidget(), Control(&dialog, focus));
        // A refusal must have no side effects: Mia is still the one user, and the profile's first
        // name was never filled in.
        QCOMPARE(world.profile.m_users.size(), std::size_t(1));
        QCOMPARE(world.profile.m_strFirstName, std::string());
    }

    // The longest first name whose files all fit: OK takes it and every file is written.
    void firstNameAtTheLimitIsTaken()
    {
        SDialogWorld world;
        CUserInfoDlg dialog(world.profile, true, &world.clock);
        QVERIFY(ShowActive(dialog));
        // 125 letters of two bytes plus one of a single byte make 251 bytes. With a four-character
        // extension that is 255, while the 252 bytes refused in the table would give 256. The
        // limit counts UTF-8 bytes, not letters.
        const QString strName = QString(125, QChar(0xE9)) + QLatin1Char('a');
        const std::string strBytes = strName.toUtf8().toStdString();
        QCOMPARE(strBytes.size(), std::size_t(251));
        FillNewUser(&dialog, strName, QStringLiteral("05/17/1971"));
        Click(&dialog, 1);
        QCOMPARE(world.Texts(), std::vector<std::string>());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(world.profile.m_strFirstName, strBytes);
        for (const char* pszExtension : {".USR", ".HST"})
            QVERIFY(QFileInfo::exists(world.dir.path() + "/" + strName + pszExtension));
        // Accepting a new user also records the name as the last user, with its bytes unchanged.
        QCOMPARE(CUserProfile::ReadLastUser(), strBytes);
    }

    void todayIsADateOfBirth()
    {
        SDialogWorld world;
        CUserInfoDlg dialog(world.profile, true, &world.clock);
        QVERIFY(ShowActive(dialog));
        // An offset of 0 is the clock's own today. Together with the refused "+1" row this fixes
        // the boundary: today is the latest date accepted.
        FillNewUser(&dialog, QStringLiteral("Zoe"), DateText(world.clock, 0));
        Click(&dialog, 1);
        QVERIFY(world.messages.Entries().empty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(world.profile.m_strFirstName, std::string("Zoe"));
        QCOMPARE(FormatOleDate(world.profile.m_dtBirth), DateText(world.clock, 0));
        // Radio button 1015, set by FillNewUser, is stored as 0. The editing test covers the other
        // value, where 1 ticks 1016.
        QCOMPARE(world.profile.m_nGender, 0);
    }

    void editingKeepsOrRenamesButNeverOntoAnotherUser()
    {
        SDialogWorld world;
        world.AddUser("Bob");
        world.AddUser("Anna", "pw");
        world.profile.EnumerateUsers();
        // The profile is filled by hand instead of by loading Anna. The saved name has to match
        // the first name, because it tells under which name the user is stored, and the current
        // user can be looked up only after the enumeration.
        world.profile.m_strFirstName = "Anna";
        world.profile.m_strSavedName = "Anna";
        world.profile.m_strPassword = "pw";
        world.profile.m_strLastName = "Lee";
        world.profile.m_nGender = 1;
        world.profile.m_dtBirth = 30000.0; // 18 February 1982
        world.profile.m_pCurrentUser = world.profile.FindUser("Anna");
        // Bob's file is read as raw bytes now and compared later, so that a refused rename which
        // had still touched his file would show up.
        std::ifstream bobBefore(world.dir.filePath(QStringLiteral("Bob.USR")).toStdString(),
                                std::ios::binary);
        const std::string strBob((std::istreambuf_iterator<char>(bobBefore)), {});

        {
            CUserInfoDlg dialog(world.profile, false, &world.clock);
            QVERIFY(ShowActive(dialog));
            // Editing starts from the profile: the password stands in both fields and the
            // protection box is ticked because there is one.
            QCOMPARE(Control<QLineEdit>(&dialog, 1011)->text(), QStringLiteral("Anna"));
            QCOMPARE(Control<QLineEdit>(&dialog, 1012)->text(), QStringLiteral("Lee"));
            QCOMPARE(Control<QLineEdit>(&dialog, 1014)->text(), QStringLiteral("pw"));
            QCOMPARE(Control<QLineEdit>(&dialog, 1018)->text(), QStringLiteral("pw"));
            QCOMPARE(Control<QLineEdit>(&dialog, 1017)->text(), QStringLiteral("02/18/1982"));
            QVERIFY(Control<QRadioButton>(&dialog, 1016)->isChecked());
            QVERIFY(Control<QAbstractButton>(&dialog, 1021)->isChecked());
            SaveImage(&dialog, QStringLiteral("user-information-238-edit"));

            // Bob exists already. The dialog must stay open, report it and leave the profile's
            // name at Anna. The same dialog is then corrected and accepted, so a refusal must not
            // spoil a later attempt.
            Control<QLineEdit>(&dialog, 1011)->setText(QStringLiteral("Bob"));
            Click(&dialog, 1);
            QVERIFY(dialog.isVisible());
            QCOMPARE(world.Texts(), std::vector<std::string>({kTextUserExists}));
            QCOMPARE(world.profile.m_strFirstName, std::string("Anna"));

            // Keeping the name saves in place; the middle name goes nowhere.
            Control<QLineEdit>(&dialog, 1011)->setText(QStringLiteral("Anna"));
            Control<QLineEdit>(&dialog, 1012)->setText(QStringLiteral("Lee-Smith"));
            Control<QLineEdit>(&dialog, 1022)->setText(QStringLiteral("Maria"));
            Click(&dialog, 1);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(world.profile.m_strLastName, std::string("Lee-Smith"));
        // The count of 2 shows that saving under the same name did not add a second entry for
        // Anna.
        QCOMPARE(world.profile.m_users.size(), std::size_t(2));
        QCOMPARE(StoredPassword(world.profile, "Anna"), std::string("pw"));
        std::ifstream bobAfter(world.dir.filePath(QStringLiteral("Bob.USR")).toStdString(),
                               std::ios::binary);
        QCOMPARE(std::string((std::istreambuf_iterator<char>(bobAfter)), {}), strBob);

        {
            // Unticking the protection saves an empty password; the middle name is gone.
            CUserInfoDlg dialog(world.profile, false, &world.clock);
            QVERIFY(ShowActive(dialog));
            QCOMPARE(Control<QLineEdit>(&dialog, 1022)->text(), QString());
            // The box starts ticked, so this click unticks it, which has to empty the password
            // field as well as disable it.
            Click(&dialog, 1021);
            QCOMPARE(Control<QLineEdit>(&dialog, 1014)->text(), QString());
            QVERIFY(!Control<QLineEdit>(&dialog, 1014)->isEnabled());
            Click(&dialog, 1);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QCOMPARE(world.profile.m_strPassword, std::string());
        QCOMPARE(StoredPassword(world.profile, "Anna"), std::string());

        {
            // A rename to a free name moves the files.
            CUserInfoDlg dialog(world.profile, false, &world.clock);
            QVERIFY(ShowActive(dialog));
            Control<QLineEdit>(&dialog, 1011)->setText(QStringLiteral("Annie"));
            Click(&dialog, 1);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // Both halves of the rename are checked, since a copy under the new name would leave
        // Anna.USR behind. The user count stays at 2 for the same reason.
        QVERIFY(QFile::exists(world.dir.filePath(QStringLiteral("Annie.USR"))));
        QVERIFY(!QFile::exists(world.dir.filePath(QStringLiteral("Anna.USR"))));
        QCOMPARE(world.profile.m_users.size(), std::size_t(2));
    }

    void cancelChangesNothing()
    {
        SDialogWorld world;
        world.AddUser("Anna");
        world.profile.LoadUser("Anna");
        QCOMPARE(world.profile.m_strFirstName, std::string("Anna"));
        CUserInfoDlg dialog(world.profile, false, &world.clock);
        QVERIFY(ShowActive(dialog));
        // The field is changed before cancelling; without an edit the test could not tell whether
        // cancel discards anything.
        Control<QLineEdit>(&dialog, 1011)->setText(QStringLiteral("Other"));
        Click(&dialog, 2);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(world.profile.m_strFirstName, std::string("Anna"));
        QVERIFY(world.messages.Entries().empty());
    }

    void unknownSignalDialog()
    {
        CUnknownSignalDlg dialog;
        QCOMPARE(dialog.windowTitle(), QString::fromLatin1(kCaptionUnknownSignal));
        QString strExpected = QString::fromLatin1(kTextUnknownSignal);
        // The message constant separates its lines with carriage returns, while the label is
        // expected to hold line feeds, so the expected text is converted before the comparison.
        strExpected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // The label is searched for by its text, as it is not looked up by an id here. One match
        // among the dialog's labels is enough.
        bool bText = false;
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            bText |= pLabel->text() == strExpected;
        QVERIFY(bText);
        auto* pUpdate = Control<QPushButton>(&dialog, 1);
        QCOMPARE(pUpdate->text(), QStringLiteral("Update"));
        QVERIFY(pUpdate->isDefault());
        QCOMPARE(Control<QPushButton>(&dialog, 2)->text(), QStringLiteral("Cancel"));

        WhenModal(
            [](QWidget* pModal)
            {
                SaveImage(pModal, QStringLiteral("unknown-signal"));
                // Return works through the default button, which is why isDefault is checked
                // above.
                QTest::keyClick(pModal, Qt::Key_Return);
            });
        // exec returns the id of the button: 1 for Update and 2 for Cancel. The 2 differs from
        // QDialog::Rejected, which is 0, so callers cannot test for that value. Escape has to give
        // the same 2 as the button.
        QCOMPARE(dialog.exec(), 1);
        WhenModal([](QWidget* pModal) { Click(pModal, 2); });
        QCOMPARE(dialog.exec(), 2);
        WhenModal([](QWidget* pModal) { QTest::keyClick(pModal, Qt::Key_Escape); });
        QCOMPARE(dialog.exec(), 2);
    }
};

// Supplies the main function that runs the class. The moc file is included after it because a
// Q_OBJECT class declared in a .cpp file needs its generated code compiled in the same place.
QTEST_MAIN(UserDialogsTest)
#include "UserDialogsTest.moc"
