#pragma once
// The logic speaks 8-bit texts (the report, the logs, the captions); the
// widgets speak QString. Every byte maps to one character and back.
#include <QString>

#include <string>

inline QString FromBytes(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text)
{
    return text.toLatin1().toStdString();
}
