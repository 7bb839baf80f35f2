#ifndef TUPNOTICE_H
#define TUPNOTICE_H

// The started side of a hand-over (TProgramStart): tells the program that started this one that
// it is up, so that the other lets the register go only then.

class TUpNotice
{
public:
    // First in main: takes the starter's socket out of the environment, so that no program
    // started from here sees it. Until this program is up its standard error goes through the
    // starter, which may end meanwhile: a write there must not end this program.
    static void take();
    // Once the window is shown and the register joined or its join under way: tells the starter
    // and takes back the standard error it kept for this program. Later calls and a program
    // nobody waits for do nothing. Never waits.
    static void tell();
};

#endif // TUPNOTICE_H
