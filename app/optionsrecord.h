#ifndef KELVRA_OPTIONSRECORD_H
#define KELVRA_OPTIONSRECORD_H

// The settings handed between the main window and the options dialog.
struct OptionsRecord
{
    int samplePeriod {}; // milliseconds
    int fsbSpeed {}; // MHz, 0 for none
    bool alwaysOnTop {};
    bool accepted {}; // the user pressed OK
    bool fsbEnabled {}; // bus rounding is offered on this processor
};

#endif // KELVRA_OPTIONSRECORD_H
