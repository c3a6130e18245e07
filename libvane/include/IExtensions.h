#ifndef NV_IEXTENSIONS_H
#define NV_IEXTENSIONS_H

namespace NV {

// Processor features that node code may use. The engine reports no SSE: every
// toolbox runs its plain, exactly specified arithmetic.
class IExtensions {
 public:
   static bool isse;
   static void detect();
   static bool haveSSE() { return isse; }
};

}  // namespace NV

#endif
