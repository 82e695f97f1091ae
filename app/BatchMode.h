#pragma once
#include <QStringList>

// Whether some argument after the program's own path is a switch character,
// "-" or "/", followed by exactly the letter, in any case.
bool FindCmdLineSwitch(const QStringList& arguments, QChar letter);

// Whether the command line holds one of the batch switches B, V or C.
bool HasBatchSwitch(int argc, char** argv);

// Whether this run shows its windows nowhere (offscreen or minimal platform),
// so that a message box would wait for ever.
bool NobodyCanAnswer();
