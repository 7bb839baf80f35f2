/*
 * Returns higher()'s value; the quoted name resolves only through an include folder holding
 * pagekit's header.
 */
#include "higher.h"

int lower()
{
    return higher();
}
