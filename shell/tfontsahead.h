#ifndef TFONTSAHEAD_H
#define TFONTSAHEAD_H

// The system's font configuration read ahead on a thread of its own while the program starts. Qt
// on Linux has fontconfig read it (all of its configuration files and caches) the first time a
// text is measured, on the window's thread, in the middle of building the first page. Where Qt
// does not use fontconfig nothing is done.

#include <thread>

class TFontsAhead
{
public:
    TFontsAhead();
    ~TFontsAhead();
    TFontsAhead(const TFontsAhead&) = delete;
    TFontsAhead& operator=(const TFontsAhead&) = delete;

    // Returns once the configuration is read; at once when it already is.
    void wait();

private:
    std::thread objReader;
};

#endif // TFONTSAHEAD_H
