#ifndef TMESSAGEBOXPRESENTER_H
#define TMESSAGEBOXPRESENTER_H

// Shows TError's boxes as modal message boxes with one OK button, parented to the box's
// owner when that is a widget. The programs install it once at start.

#include "terror.h"

class QMessageBox;

class TMessageBoxPresenter
{
public:
    static void install();
    // Builds the message box for a box without showing it.
    static QMessageBox* createMessageBox(const TError::Box& box);
    static void present(const TError::Box& box);
    // Shows the merged text in the box that is open.
    static void update(const TError::Box& box);
    // Closes the box on screen without its action.
    static void close();
};

#endif // TMESSAGEBOXPRESENTER_H
