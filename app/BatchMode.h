#pragma once
#include <QStringList>

// The command line as the program received it, before Qt took out the
// options it handles itself (-platform, -style, ...): every argument counts.
void RememberProgramArguments(int argc, char** argv);
// What was remembered; Qt's own list where nothing was (tests).
QStringList ProgramArguments();

// Whether some argument after the program's own path is a switch character,
// "-" or "/", followed by exactly the letter, in any case.
bool FindCmdLineSwitch(const QStringList& arguments, QChar letter);

// Whether the command line holds one of the batch switches B, V or C.
bool HasBatchSwitch();

// Whether this run shows its windows nowhere (offscreen or minimal platform),
// so that a message box would wait for ever.
bool NobodyCanAnswer();
