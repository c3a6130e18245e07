#ifndef NV_UI_NODE_REPOSITORY_H
#define NV_UI_NODE_REPOSITORY_H

#include <map>
#include <string>
#include <vector>

#include "ItemInfo.h"

namespace NV {

// What the editor knows of each node type: terminals, parameters, category
// and description, read from the toolboxes' descriptor files
// (<toolbox>.nodes.xml) and from the engine's own list. Filled once, before
// documents are opened; only read afterwards.
class UINodeRepository {
 public:
   using Map = std::map<std::string, NodeInfo *>;

   // Reads the descriptors under the toolbox folders (toolboxFolders()).
   static void Scan();
   // Rebuilds the repository from the engine's types and every descriptor
   // under the folders, folder by folder in a stable order; the first entry
   // of a type wins. A malformed descriptor throws, naming file and line.
   static void Scan(const std::vector<std::string> &folders);
   static NodeInfo *Find(const std::string &type);
   static Map *GlobalRepository();
   static std::vector<std::string> Available();
   static Map::iterator Begin() { return GlobalRepository()->begin(); }
   static Map::iterator End() { return GlobalRepository()->end(); }
};

// Where registered node types and their descriptors disagree, one line per
// problem, none when all agree: a type without a descriptor, a descriptor
// default that is no value of its type, a node that cannot be made with the
// descriptor's defaults, or one whose inputs or outputs are not exactly the
// descriptor's. A parameter without a default is first left out, as a
// document leaves it, then, when the node needs it, given a neutral value of
// its type (0, false, an empty text, nil); a choice ("a;b") stands for its
// first value. A toolbox
// test scans its descriptor folder, loads its plug-in and checks the types
// that appeared in Node::nodeTypeNames().
std::vector<std::string> checkNodeDescriptors(const std::vector<std::string> &types);

class ParameterSet;
// The parameters of the descriptor of type that have a default, typed as a
// document types them (a choice "a;b" stands for its first value); the
// others are left out. Throws when type has no descriptor.
ParameterSet descriptorDefaults(const std::string &type);

// The toolbox folders: every environment entry whose text begins with
// NORVANE_PATH names one (the text between its first and second "="), then
// the installed ones (installedToolboxFolders).
std::vector<std::string> toolboxFolders();

// The folder of the installation the running program belongs to (the
// program's folder/../lib/norvane/toolbox; a build tree has the same layout),
// then /usr/local/lib/norvane/toolbox, each left out when an earlier one or a
// NORVANE_PATH entry names the same folder.
std::vector<std::string> installedToolboxFolders();

// Appends the library files (*.tlb, *.probe, *.so) under a folder, in byte
// order of their paths within each folder, descending into sub-folders when
// recursive is set (links to folders are not followed). A missing folder adds
// nothing.
void recursiveScanDL(const std::string &path, std::vector<std::string> &files, bool recursive);

}  // namespace NV

#endif
