#include "twizardaccessors.h"

TWizardAccessors::~TWizardAccessors() = default;
