#ifndef REPORTSPAGES_H
#define REPORTSPAGES_H

class TPageRegistry;

// The reports pages' entries: index, name, factory, join, wiring order, opening slot.
void addReportsPages(TPageRegistry& registry);

#endif // REPORTSPAGES_H
