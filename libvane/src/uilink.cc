/*
 * Handles how links and notes leave their network, and how observers reach the values that pass
 * over a link. A dictionary maps each probe link to the node that currently carries it, or to
 * null, and finds links by id to connect observers. One mutex guards the membership of all
 * dictionaries and the carrier lists, while each link has its own mutex for its observers. Where
 * both are needed, the membership mutex is taken first.
 */
#include <algorithm>
#include <utility>

#include "UIDocument.h"
#include "UIProbeLinkNode.h"

namespace NV {

// ---- links and notes

UILink::UILink(UITerminal *from, UITerminal *to, int id) : from(from), to(to), id(id), net(from->getNode()->getNetwork()) {}

// The network clears net when it drops a link, so a link already dropped does not leave a second
// time.
UILink::~UILink() {
   if (net) net->leave(this);
}

UINote::~UINote() {
   if (net) net->leave(this);
}

// ---- probe links

std::mutex &ProbeDictionary::membership() {
   // Shared by all dictionaries because a link can move from one to another, which changes both.
   // It is not destroyed, so links that go during static destruction can still lock it.
   static auto *lock = new std::mutex;
   return *lock;
}

// Links may outlive the dictionary; without the reset their destructors would reach into it.
ProbeDictionary::~ProbeDictionary() {
   std::lock_guard lock(membership());
   for (const auto &[link, node] : links) {
      link->dictionary = nullptr;
      link->clearObservers();
   }
}

void ProbeDictionary::add(UIProbeLink *link, UIProbeLinkNode *node) {
   if (!link) return;
   std::lock_guard lock(membership());
   addLocked(link, node);
}

// The caller holds the membership lock. A link is in one dictionary at a time, so it leaves the
// old one first, and its observers stay registered through the move.
void ProbeDictionary::addLocked(UIProbeLink *link, UIProbeLinkNode *node) {
   if (link->dictionary && link->dictionary != this) link->dictionary->links.erase(link);
   link->dictionary = this;
   links[link] = node;
}

// A listed link stays in the dictionary, mapped to null, when no node carries it.
void ProbeDictionary::list(UIProbeLink *link) {
   if (!link) return;
   std::lock_guard lock(membership());
   link->listed = true;
   addLocked(link, link->carriers.empty() ? nullptr : link->carriers.front());
}

void ProbeDictionary::remove(UIProbeLink *link) {
   std::lock_guard lock(membership());
   removeLocked(link);
}

// The caller holds the membership lock. The pointer serves only as a key until it is found, so a
// link that is not in this dictionary is left alone.
void ProbeDictionary::removeLocked(UIProbeLink *link) {
   if (!links.erase(link)) return;
   link->dictionary = nullptr;
   link->clearObservers();
}

// The copy can be walked without the lock, but it does not keep the links or nodes alive.
ProbeDictionary::Map ProbeDictionary::snapshot() const {
   std::lock_guard lock(membership());
   return links;
}

std::size_t ProbeDictionary::size() const {
   std::lock_guard lock(membership());
   return links.size();
}

UIProbeLink *ProbeDictionary::findLocked(int linkId) const {
   for (const auto &[link, node] : links)
      if (link->getId() == linkId) return link;
   return nullptr;
}

// The lock is held from search to registration, so the link cannot be destroyed in between. The
// result says whether the link was found, not whether the observer was new.
bool ProbeDictionary::connect(int linkId, UIObserverIF *observer) {
   std::lock_guard lock(membership());
   UIProbeLink *link = findLocked(linkId);
   if (link) link->registerIF(observer);
   return link != nullptr;
}

bool ProbeDictionary::disconnect(int linkId, UIObserverIF *observer) {
   std::lock_guard lock(membership());
   UIProbeLink *link = findLocked(linkId);
   if (link) link->unregisterIF(observer);
   return link != nullptr;
}

void ProbeDictionary::disconnectAll(UIObserverIF *observer) {
   std::lock_guard lock(membership());
   for (const auto &[link, node] : links) link->unregisterIF(observer);
}

// Carriers forget the link here, so a later detach on one of them finds null and returns.
UIProbeLink::~UIProbeLink() {
   std::lock_guard lock(ProbeDictionary::membership());
   if (dictionary) dictionary->links.erase(this);
   dictionary = nullptr;
   for (UIProbeLinkNode *node : carriers) node->link = nullptr;
}

// The first carrier puts the link in the dictionary and later ones only queue up. With carriers A
// and B the entry is A; after A detaches it is B; after B it is null for a listed link and gone
// for others.
void UIProbeLink::attach(UIProbeLinkNode *node, ProbeDictionary &into) {
   std::lock_guard lock(ProbeDictionary::membership());
   carriers.push_back(node);
   if (carriers.size() == 1) into.addLocked(this, node);
}

void UIProbeLink::detach(UIProbeLinkNode *node) {
   std::lock_guard lock(ProbeDictionary::membership());
   // Read under the lock, because the link's destructor clears this pointer under the same lock.
   UIProbeLink *link = std::exchange(node->link, nullptr);
   if (!link) return;
   std::erase(link->carriers, node);
   if (!link->dictionary) return;
   if (!link->carriers.empty()) link->dictionary->links[link] = link->carriers.front();
   else if (link->listed) link->dictionary->links[link] = nullptr;
   else link->dictionary->removeLocked(link);
}

void UIDocument::listProbeLinks() const {
   // Every link a document holds is made as a UIProbeLink.
   for (const UINetwork *net : networks)
      for (UILink *link : net->getLinks()) probes->list(static_cast<UIProbeLink *>(link));
}

ProbeDictionary &UIProbeLink::getProbeDictionary() {
   // Never destroyed: links of documents that statics own may outlive it.
   static auto *dictionary = new ProbeDictionary;
   return *dictionary;
}

// A null or already registered observer is ignored, so each one is notified once per value.
// observerCount follows the list size and is written under the mutex.
void UIProbeLink::registerIF(UIObserverIF *observer) {
   if (!observer) return;
   std::lock_guard lock(observersMutex);
   if (std::find(observers.begin(), observers.end(), observer) != observers.end()) return;
   observers.push_back(observer);
   observerCount.store(static_cast<int>(observers.size()), std::memory_order_relaxed);
}

void UIProbeLink::unregisterIF(UIObserverIF *observer) {
   std::lock_guard lock(observersMutex);
   std::erase(observers, observer);
   observerCount.store(static_cast<int>(observers.size()), std::memory_order_relaxed);
}

void UIProbeLink::clearObservers() {
   std::lock_guard lock(observersMutex);
   observers.clear();
   observerCount.store(0, std::memory_order_relaxed);
}

void UIProbeLink::deliver(const ObjectRef &value, int count) {
   // Held while observers run, so that unregisterIF waits for them.
   std::lock_guard lock(observersMutex);
   for (UIObserverIF *observer : observers) observer->notify(value, count);
}

}  // namespace NV
