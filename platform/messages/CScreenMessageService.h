#pragma once

#include "messages/MessageService.h"

#include <QString>

// Message boxes on screen (QMessageBox) with the buttons, icon and default of the style; the
// text is always shown as plain text.
class CScreenMessageService : public zephra::platform::IMessageService
{
public:
    int MessageBox(const std::string& strText, const std::string& strCaption,
                   unsigned nType) override;
};
