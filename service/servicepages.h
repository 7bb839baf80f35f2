#ifndef SERVICEPAGES_H
#define SERVICEPAGES_H

class TPageRegistry;

// The service pages' entries: index, name, factory, join, wiring order, opening slot.
void addServicePages(TPageRegistry& registry);

#endif // SERVICEPAGES_H
