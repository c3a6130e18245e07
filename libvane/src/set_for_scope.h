#ifndef NV_SET_FOR_SCOPE_H
#define NV_SET_FOR_SCOPE_H

namespace NV {

// Gives a variable a value for the rest of a scope, and its old value back
// however the scope ends, an exception included.
template <typename T>
class SetForScope {
   T &variable;
   const T was;

 public:
   SetForScope(T &_variable, T value) : variable(_variable), was(_variable) { variable = value; }
   ~SetForScope() { variable = was; }
   SetForScope(const SetForScope &) = delete;
   SetForScope &operator=(const SetForScope &) = delete;
};

}  // namespace NV

#endif
