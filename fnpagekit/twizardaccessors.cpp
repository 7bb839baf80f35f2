/*
 * Bundles what the operation page read into one mark, using the class's own virtual getters.
 */
#include "twizardaccessors.h"

#include <cstring>

TWizardAccessors::~TWizardAccessors() = default;

TDocumentOutcome::Mark TWizardAccessors::fiscalMark() const
{
    TDocumentOutcome::Mark mark;
    mark.boolStatus = true;
    mark.objStatus.quint8Phase = phaseFN();
    mark.objStatus.quint32LastDocumentNumber = lastDocumentNumber();
    // left() caps the copy at the array's size, so a longer number is cut.
    const QByteArray number = numberFN().toLatin1().left(int(sizeof(mark.objStatus.charNumberFN)));
    std::memcpy(mark.objStatus.charNumberFN, number.constData(), size_t(number.size()));
    mark.boolValidity = true;
    mark.objValidity.quint8RegistrationsMade = registrationsMade();
    return mark;
}
