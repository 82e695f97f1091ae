#pragma once
// What every run of the window needs once the application object exists:
// its names, its style, the stand-ins for the fonts the window names, and
// the locale's decimal separator for the number texts.
void SetupApplication();
