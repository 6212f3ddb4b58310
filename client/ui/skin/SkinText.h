#pragma once

#include <QString>

#include <string>

// Bytes of the datafile and the history as text: UTF-8 when valid, else Windows-1252.
QString SkinTextFromBytes(const std::string& strBytes);
