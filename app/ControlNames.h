// Names for screen readers: a control whose caption does not say what it is speaks its hint.
#pragma once

class QWidget;

// Gives every control of `window` that shows no caption of its own (a picture, a list, a slider, a button
// with a picture only) its tool tip as accessible name, and the control its focus goes to too. Run it again
// after a language switch: hints are translated with the rest of the window.
void NameControlsByHints(QWidget* window);

// Names the controls of every window of the program by their hints.
void NameAllControlsByHints();
