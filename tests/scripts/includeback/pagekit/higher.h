/*
 * Supplies the constant that lower() returns; inline lets several sources include it without
 * duplicate definitions.
 */
#ifndef HIGHER_H
#define HIGHER_H

inline int higher()
{
    return 1;
}

#endif // HIGHER_H
