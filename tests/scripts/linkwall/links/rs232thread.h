/*
 * Gives callers a fixed port count of 1; inline permits its definition in several linked sources.
 */
#ifndef RS232THREAD_H
#define RS232THREAD_H

inline int systemPortCount()
{
    return 1;
}

#endif // RS232THREAD_H
