#ifndef COREDUMPS_H
#define COREDUMPS_H

// Both programs hold secrets in memory (the password of the register's e-mail account, read by
// the «Email» page): a core file would carry them to disk, and another program of the same user
// could read them through the debugging interface. Called first in main, as programs that hold
// keys do: no core file (its soft limit 0), and on Linux not dumpable, which also keeps other
// processes of the user from attaching to it or reading its memory. Neither passes to the
// programs it starts. Elsewhere it does what the
// system offers. False when the system refused a step; the program runs on all the same.
bool refuseCoreDumps();

#endif // COREDUMPS_H
