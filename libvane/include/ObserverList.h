#ifndef NV_OBSERVER_LIST_H
#define NV_OBSERVER_LIST_H

#include <algorithm>
#include <vector>

namespace NV {

// The observers of one model object, called in registration order. An
// observer may register or leave (or be deleted by another observer) while a
// notification goes round: one that has left is not called any more.
template <class Observer>
class ObserverList {
   std::vector<Observer *> observers;

 public:
   bool contains(const Observer *o) const {
      return std::find(observers.begin(), observers.end(), o) != observers.end();
   }
   void add(Observer *o) {
      if (o && !contains(o)) observers.push_back(o);
   }
   void remove(Observer *o) { std::erase(observers, o); }

   template <class F>
   void notify(F &&call) const {
      const std::vector<Observer *> round = observers;
      for (Observer *o : round)
         if (contains(o)) call(o);
   }
};

}  // namespace NV

#endif
