#pragma once

#include "messages/MessageService.h"

// The wizard's message boxes on the screen (QMessageBox), with the buttons and icon of the
// style and the answer of the button pressed.
class CWizMessageService : public zephra::platform::IMessageService
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption,
                   unsigned nType) override;
};
