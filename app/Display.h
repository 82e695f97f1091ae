#pragma once
// Whether this run has a screen that someone looks at.

// Whether this run shows its windows nowhere (offscreen or minimal platform),
// so that a message box would wait for ever. Needs the application object.
bool NobodyCanAnswer();
