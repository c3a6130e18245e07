/*
 * Holds a flag that detect sets to false, its initial value.
 */
#include "IExtensions.h"

namespace NV {

bool IExtensions::isse = false;

void IExtensions::detect() { isse = false; }

}  // namespace NV
