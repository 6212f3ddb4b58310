#pragma once

#include <QString>

#include <string>

// Text in files and messages is bytes. The user interface shows it as UTF-8 when it is valid
// UTF-8, else as Windows-1252.
QString TextFromBytes(const std::string& strBytes);

// The bytes of an edited text: the original bytes when the text is what they show (so that a
// name that is not UTF-8 survives a dialog untouched), else the text as UTF-8.
std::string BytesFromText(const QString& strText, const std::string& strOriginal = std::string());
