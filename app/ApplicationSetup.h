#pragma once
// What every run of the window needs once the application object exists:
// its names, its style, the stand-ins for the fonts the window names, and
// the locale's decimal separator for the number texts.
void SetupApplication();

// Under su - or cron there is no XDG_RUNTIME_DIR; Qt then makes a private
// folder of its own in /tmp, which is all the program needs, and says so
// on stderr at every start. From this call on that notice is dropped;
// every other message goes to Qt's handler as before.
void DropRuntimeDirNotice();
