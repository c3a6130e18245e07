#ifndef NV_UI_DOCUMENT_H
#define NV_UI_DOCUMENT_H

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ItemInfo.h"
#include "ObserverList.h"
#include "UILink.h"
#include "UINetTerminal.h"
#include "UINetwork.h"
#include "UINode.h"
#include "UINote.h"
#include "UIProbeLink.h"
#include "UITerminal.h"

namespace NV {

struct NodeInterface;
class Network;
class ParameterSet;

// A document: named networks, document parameters, a category, comments and
// the TCP port of its running copies. The object that opens it owns it.
// Observers are called on the caller's thread before each call returns.
class UIDocument {
 public:
   class UIDocumentObserverIF {
    public:
      virtual void notifyChanged(const UIDocument *) {}
      virtual void notifyNetworkRemoved(const UIDocument *doc, const UINetwork *) { notifyChanged(doc); }
      virtual void notifyNetworkAdded(const UIDocument *doc, const UINetwork *) { notifyChanged(doc); }
      virtual void notifyParametersChanged(const UIDocument *doc, const ItemInfo *) { notifyChanged(doc); }
      virtual void notifyNameChanged(const UIDocument *doc, const std::string &) { notifyChanged(doc); }
      virtual void notifyPathChanged(const UIDocument *doc, std::string) { notifyChanged(doc); }
      virtual void notifyCategoryChanged(const UIDocument *doc, const std::string &) { notifyChanged(doc); }
      virtual void notifyCommentsChanged(const UIDocument *doc, const std::string &) { notifyChanged(doc); }
      virtual void notifyDestroyed(const UIDocument *doc) { notifyChanged(doc); }
      virtual ~UIDocumentObserverIF() = default;
   };

   // An empty document; the name is also its path until setPath.
   explicit UIDocument(std::string name);
   UIDocument(const UIDocument &) = delete;
   UIDocument &operator=(const UIDocument &) = delete;
   // Tells its observers notifyDestroyed, then deletes its networks.
   virtual ~UIDocument();

   // Both replace the whole content, or change nothing and throw a
   // BaseException* naming the problem and its line.
   virtual void load();
   virtual void loadFromMemory(const char *buffer, int size);
   // As load(), but a document that fails part-way replaces the content with
   // what was read before the failure, then throws: the settings and the
   // networks read whole (each network is read after those it uses). A file
   // that cannot be read changes nothing.
   void loadKeepingWhatWasRead();
   // The text read from the stream to its end (standard input, for one), with
   // the bound of a document file; source names it in messages.
   void loadFromStream(std::istream &in, const std::string &source);
   virtual std::string getName() const { return name; }
   // Writes the document to its path and clears the modified flag.
   virtual void save();
   virtual void setPath(const std::string &newPath);
   // The document text in a malloc buffer of size bytes (one NUL follows),
   // released by the caller with free.
   char *saveToMemory(int &size) const;

   // Refuses (throws) an empty or taken name.
   UINetwork *addNetwork(const std::string &networkName, UINetwork::Type type);
   // With deleteIt false the network leaves and belongs to the caller.
   void removeNetwork(UINetwork *net, bool deleteIt = true);
   UINetwork *getNetworkNamed(const std::string &networkName) const;
   std::vector<UINetwork *> get_networks() const { return networks; }

   // Builds the named network as a runnable one (a Network or an Iterator)
   // that the caller deletes, after its cleanupNotify when it ran. The
   // subnet_param values of its nodes come from params, then from the
   // document's parameter records. While it exists, its links are in
   // getProbeDictionary(). Throws a BaseException* naming what cannot be built.
   Network *build(const std::string &networkName, const ParameterSet &params) const;

   void setModified(bool flag);
   bool isModified() const { return modified; }
   bool isEditable() const { return editable; }
   void setEditable(bool flag) { editable = flag; }
   const std::string &getPath() const { return path; }
   int getConnectionPort() const { return connectionPort; }
   void setConnectionPort(int port) { connectionPort = port; }

   std::string getCategory() const { return category; }
   void setCategory(const std::string &text);
   std::string getComments() const { return comments; }
   void setComments(const std::string &text);

   // The document's parameter records (the records stay the document's).
   std::vector<ItemInfo *> get_textParams() const;
   // Adds a parameter, or sets the fields of the one of that name.
   void addParameterText(const std::string &paramName, const std::string &value,
                         const std::string &type, const std::string &description);

   void registerEvents(UIDocumentObserverIF *observer) { observers.add(observer); }
   void unregisterEvents(UIDocumentObserverIF *observer) { observers.remove(observer); }

   // Where the networks built from this document list their probe links; the
   // process-wide dictionary unless a runner gives the document its own.
   ProbeDictionary &getProbeDictionary() const { return *probes; }
   void setProbeDictionary(ProbeDictionary &dictionary) { probes = &dictionary; }
   // Lists every link of the document in its probe dictionary now, before
   // any network is built (ProbeDictionary::list).
   void listProbeLinks() const;

 private:
   friend class UINetwork;
   friend class UINode;
   friend class DocumentReader;

   static NodeInterface interfaceOf(const UIDocument *doc, const std::string &type);
   void dropNetwork(UINetwork *net);
   void contentChanged();
   // The nodes typed after a network whose interface changed follow it; a
   // network terminal they lose may change their own network's interface.
   void propagateInterface(UINetwork *changed);
   int nextLinkId() const;
   // Whether the sub-network uses of the whole document form a cycle.
   bool hasSubnetCycle() const;
   // Whether target is from or one of the networks that from's nodes use,
   // directly or through other networks.
   bool reaches(const UINetwork *from, const UINetwork *target) const;
   // A network's name changed: it is found under the new one.
   void renamed(UINetwork *net, const std::string &oldName);
   // Reads the text into a fresh document and takes its content; on a
   // failure, takes what was read only when keepReadPart.
   void readContent(const char *text, std::size_t size, bool keepReadPart);
   void replaceContent(UIDocument &fresh);
   template <class F>
   void notify(F &&call) const {
      observers.notify(call);
   }

   std::string name;
   std::string path;
   std::string category;
   std::string comments;
   int connectionPort = 0;
   bool modified = false;
   bool editable = true;
   int lastLinkId = 0;
   std::vector<UINetwork *> networks;
   std::unordered_map<std::string, UINetwork *> networksByName;
   // Set while the reader fills a fresh document: it checked the sub-network
   // uses once for the whole document, and reads each network after the
   // networks it uses, so no node can yet follow an interface.
   bool reading = false;
   std::vector<std::unique_ptr<ItemInfo>> params;
   ProbeDictionary *probes;
   bool propagating = false;
   std::vector<UINetwork *> pendingInterfaces;
   ObserverList<UIDocumentObserverIF> observers;
};

}  // namespace NV

#endif
