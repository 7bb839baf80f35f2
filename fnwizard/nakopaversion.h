#ifndef NAKOPAVERSION_H
#define NAKOPAVERSION_H

// nakopa's own version, apart from kassadesk's: told alike by --version and by its about box.
#define KD_NAKOPA_VERSION "2.0.9.0"

#endif // NAKOPAVERSION_H
