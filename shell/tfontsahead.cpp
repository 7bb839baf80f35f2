#include "tfontsahead.h"

#ifdef KD_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

TFontsAhead::TFontsAhead()
{
#ifdef KD_HAVE_FONTCONFIG
    // fontconfig may be called from any thread: the configuration read here becomes its default
    // one, which Qt's first call then finds (a call while this still reads would read one too, and
    // the first one read would be kept).
    objReader = std::thread([]() { FcInit(); });
#endif
}

TFontsAhead::~TFontsAhead()
{
    wait();
}

void TFontsAhead::wait()
{
    if (objReader.joinable())
        objReader.join();
}
