/*
 * Holds one program-wide set of getters, which each setting replaces whole.
 */
#include "tdocumentrequisites.h"

namespace
{
TDocumentRequisites& requisitesStore()
{
    // Built on first call, with every getter unset.
    static TDocumentRequisites requisites;
    return requisites;
}
} // namespace

void setDocumentRequisites(const TDocumentRequisites& requisites)
{
    requisitesStore() = requisites;
}

const TDocumentRequisites& documentRequisites()
{
    return requisitesStore();
}
