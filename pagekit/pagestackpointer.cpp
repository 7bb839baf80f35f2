/*
 * Holds the single definition behind the header's extern declaration.
 */
#include "pagestackpointer.h"

MainStackedWidget* pMainStackedWidget = nullptr;
