/*
 * Registers Matrix<float> with the object registry during static initialisation.
 */
#include "Matrix.h"

namespace NV {

static int dummy_init_for0 =
    Object::addObjectType<Matrix<float>>("Matrix<float>", new ObjectFactory<Matrix<float>>("Matrix<float>"));

}  // namespace NV
