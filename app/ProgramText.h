#pragma once
// The one way between the program's bytes (the report, the logs, the
// captions, the messages, the routines' names) and Qt's strings: the
// locale's 8-bit encoding, as the window's texts are. Qt takes that to be
// UTF-8 on Linux whatever LANG says, so the program's own non-ASCII texts
// (the accuracy table's "–") come through under a C locale too. File names
// go through QFile::encodeName and decodeName instead.
#include <QString>

#include <cstring>
#include <string>

inline QString FromBytes(const char* bytes)
{
    return QString::fromLocal8Bit(bytes, static_cast<qsizetype>(std::strlen(bytes)));
}

inline QString FromBytes(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) { return text.toLocal8Bit().toStdString(); }
