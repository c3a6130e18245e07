#ifndef NV_UI_PROBE_LINK_H
#define NV_UI_PROBE_LINK_H

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "UILink.h"
#include "Object.h"

namespace NV {

// Receives the values that pass a watched link, on the network's thread.
class UIObserverIF {
 public:
   virtual void notify(ObjectRef value, int count) = 0;
   virtual ~UIObserverIF() = default;
};

class UIProbeLink;
class UIProbeLinkNode;

// The links of running documents that can be watched, each with a node of a
// built network that carries it (UIProbeLinkNode.h). A process-wide one exists (UIProbeLink::getProbeDictionary); a
// runner may keep one per document. Client threads may look links up and
// (un)register observers while the network runs; links are only used under
// the dictionaries' lock, so a link that dies leaves its dictionary first.
class ProbeDictionary {
 public:
   using Map = std::map<UIProbeLink *, UIProbeLinkNode *>;

   ProbeDictionary() = default;
   ProbeDictionary(const ProbeDictionary &) = delete;
   ProbeDictionary &operator=(const ProbeDictionary &) = delete;
   ~ProbeDictionary();

   // A link is in one dictionary at a time: adding moves it here.
   void add(UIProbeLink *link, UIProbeLinkNode *node);
   // Lists the link before any network carries it, and keeps it listed, with
   // its observers, while no network does: clients can find and watch it as
   // soon as a document is loaded. Its node is null while nothing carries it.
   void list(UIProbeLink *link);
   // The link leaves, and stops delivering to every observer it had.
   void remove(UIProbeLink *link);

   Map snapshot() const;
   std::size_t size() const;
   // The first link of the dictionary's order with the id takes or drops the
   // observer; false when no link has that id.
   bool connect(int linkId, UIObserverIF *observer);
   bool disconnect(int linkId, UIObserverIF *observer);
   void disconnectAll(UIObserverIF *observer);
   // Visits every entry in the dictionary's order under its lock.
   template <class F>
   void forEach(F &&visit) const {
      std::lock_guard lock(membership());
      for (const auto &[link, node] : links) visit(link, node);
   }

 private:
   friend class UIProbeLink;
   static std::mutex &membership();
   UIProbeLink *findLocked(int linkId) const;
   void addLocked(UIProbeLink *link, UIProbeLinkNode *node);
   void removeLocked(UIProbeLink *link);

   Map links;
};

// A link whose values can be watched. Delivery costs one atomic load while
// nobody watches.
//
// Every network built from the document carries the link on nodes of its own,
// one per instance of the link's network (a sub-network used twice carries it
// twice); all of them deliver to the link's observers. The link is in the
// document's dictionary while at least one such node exists.
class UIProbeLink : public UILink {
 public:
   ~UIProbeLink() override;

   // Registering twice counts once. Once unregisterIF has returned, the
   // observer is not being called and will not be. Observers run under the
   // link's lock: notify must not (un)register or use a dictionary.
   void registerIF(UIObserverIF *observer);
   void unregisterIF(UIObserverIF *observer);
   bool isObserved() const { return observerCount.load(std::memory_order_relaxed) > 0; }

   // Hands a value to every observer on the caller's thread.
   void notifyObservers(const ObjectRef &value, int count) {
      if (isObserved()) deliver(value, count);
   }

   static ProbeDictionary &getProbeDictionary();

 private:
   friend class UINetwork;
   friend class ProbeDictionary;
   friend class UIProbeLinkNode;

   UIProbeLink(UITerminal *from, UITerminal *to, int id) : UILink(from, to, id) {}
   void deliver(const ObjectRef &value, int count);
   void clearObservers();
   // A built node starts or stops carrying the link.
   void attach(UIProbeLinkNode *node, ProbeDictionary &into);
   static void detach(UIProbeLinkNode *node);

   std::mutex observersMutex;
   std::vector<UIObserverIF *> observers;
   std::atomic<int> observerCount{0};
   // Guarded by ProbeDictionary::membership().
   ProbeDictionary *dictionary = nullptr;
   std::vector<UIProbeLinkNode *> carriers;
   bool listed = false;
};

}  // namespace NV

#endif
