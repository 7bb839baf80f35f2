#ifndef RECEIPTSPAGES_H
#define RECEIPTSPAGES_H

class TPageRegistry;

// The receipts pages' entries: index, name, factory, join, wiring order, opening slot.
void addReceiptsPages(TPageRegistry& registry);

#endif // RECEIPTSPAGES_H
