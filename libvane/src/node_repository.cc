/*
 * Builds the map from node type names to their descriptions, read from XML: the engine's own text
 * first, then each descriptor file found under the toolbox folders. The first description of a
 * type wins, so the order of folders is an order of precedence, with those from the environment
 * ahead of the installed ones. A scan fills a separate map and replaces the current one only once
 * everything has been read. It then deletes the old NodeInfo objects, so a pointer from Find must
 * not be kept across a scan.
 */
#include <algorithm>
#include <filesystem>
#include <memory>

#include "BaseException.h"
#include "UINodeRepository.h"
#include "xml_reader.h"

extern char **environ;

namespace NV {

namespace {

namespace fs = std::filesystem;

// The engine's own node types, described like a toolbox's.
constexpr char engineTypes[] = R"(<Toolbox>
  <NodeType name="Constant" category="General">
    <Description>The same object at every frame.</Description>
    <Output name="VALUE" type="any" description="The object."/>
    <Parameter name="VALUE" type="object" description="The object, in its text form."/>
  </NodeType>
  <NodeType name="Load" category="General">
    <Description>One object read from a file in its text form.</Description>
    <Output name="OUTPUT" type="any" description="The object read."/>
    <Parameter name="FILENAME" type="string" description="The file to read."/>
  </NodeType>
  <NodeType name="Save" category="General">
    <Description>Writes each frame's input to a file, one text form a line, and passes it on.</Description>
    <Input name="INPUT" type="any" description="The object to write."/>
    <Output name="OUTPUT" type="any" description="The input, unchanged."/>
    <Parameter name="FILENAME" type="string" description="The file to write, emptied when the network starts."/>
  </NodeType>
  <NodeType name="Sequence" category="General">
    <Description>Walks a list: at each frame, the element whose index is the frame count.</Description>
    <Input name="INPUT" type="Vector&lt;ObjectRef&gt;" description="The list."/>
    <Output name="OUTPUT" type="any" description="The element of the frame."/>
    <Output name="NOT_END" type="bool" description="True while the frame count is below the list's length."/>
  </NodeType>
</Toolbox>
)";

constexpr char descriptorSuffix[] = ".nodes.xml";

bool endsWith(const std::string &text, std::string_view suffix) {
   // The sizes are compared first because the subtraction is unsigned and would wrap around for a
   // text shorter than the suffix.
   return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Appends the accepted files in order of file name, so the result does not depend on how the file
// system lists them. A subfolder's files come where its name sorts: a.nodes.xml, then those in b,
// then c.nodes.xml. A folder that is missing or cannot be opened adds nothing and raises no error.
template <class Accept>
void listFiles(const fs::path &folder, bool recursive, const Accept &accept, std::vector<std::string> &files) {
   std::error_code error;
   std::vector<fs::directory_entry> entries;
   for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      entries.push_back(*it);
   std::sort(entries.begin(), entries.end(),
             [](const auto &a, const auto &b) { return a.path().filename().string() < b.path().filename().string(); });
   for (const fs::directory_entry &entry : entries) {
      const std::string name = entry.path().filename().string();
      // Links to folders are not entered, so a link back to a parent cannot make the recursion
      // endless. A link to a regular file still reaches the next test, which follows it.
      if (entry.is_directory(error) && !entry.is_symlink(error)) {
         if (recursive) listFiles(entry.path(), true, accept, files);
      } else if (entry.is_regular_file(error) && accept(name)) {
         files.push_back(entry.path().string());
      }
   }
}

using Repository = UINodeRepository::Map;

// The map owns its NodeInfo objects through plain pointers, so emptying it without this loop would
// leak them.
void clear(Repository &repository) {
   for (auto &[type, info] : repository) delete info;
   repository.clear();
}

// Reads the children of one kind in document order. Names must be unique within a kind, but an
// input and an output may share one, as each kind has its own list.
void readItems(const XmlReader &xml, pugi::xml_node nodeType, const char *element,
               std::vector<ItemInfo *> &items) {
   for (pugi::xml_node child : nodeType.children(element)) {
      const bool isParameter = std::string_view(element) == "Parameter";
      if (isParameter) xml.expectAttributes(child, {"name", "type"}, {"value", "description"});
      else xml.expectAttributes(child, {"name"}, {"type", "description"});
      xml.expectChildren(child, {});
      // The fallback to any serves inputs and outputs, whose type may be omitted; a parameter has
      // to state one.
      const pugi::xml_attribute type = child.attribute("type");
      auto item = std::make_unique<ItemInfo>(ItemInfo{xml.nonEmpty(child, "name"), type ? type.value() : "any",
                                                      child.attribute("value").value(),
                                                      child.attribute("description").value()});
      if (isParameter && !isParameterType(item->type))
         xml.fail(child, "unknown parameter type '" + item->type + "'");
      for (const ItemInfo *earlier : items)
         if (earlier->name == item->name) xml.fail(child, std::string(element) + " '" + item->name + "' appears twice");
      // The list takes ownership only after the checks, so an item refused by an exception is
      // still freed by the unique_ptr.
      items.push_back(item.release());
   }
}

// Adds the node types of one descriptor; a type already known keeps its entry.
void readDescriptor(const std::string &source, const std::string &text, int kind, Repository &repository) {
   const XmlReader xml(source, text.data(), text.size());
   const pugi::xml_node root = xml.root("Toolbox");
   xml.expectAttributes(root, {});
   xml.expectChildren(root, {"NodeType"});
   for (pugi::xml_node element : root.children("NodeType")) {
      xml.expectAttributes(element, {"name"}, {"category", "icon", "require"});
      xml.expectChildren(element, {"Description", "Input", "Output", "Parameter"});
      auto info = std::make_unique<NodeInfo>();
      readItems(xml, element, "Input", info->inputs);
      readItems(xml, element, "Output", info->outputs);
      readItems(xml, element, "Parameter", info->params);
      const auto descriptions = element.children("Description");
      // Zero or one description is accepted, so the loop below runs at most once and never
      // overwrites an earlier text.
      if (std::distance(descriptions.begin(), descriptions.end()) > 1)
         xml.fail(element, "a node type with two <Description> elements");
      for (pugi::xml_node description : descriptions) {
         xml.expectAttributes(description, {});
         info->description = xml.text(description);
      }
      info->category = element.attribute("category").value();
      info->icon = element.attribute("icon").value();
      info->requireList = element.attribute("require").value();
      info->sourceFile = source;
      info->kind = kind;
      const std::string type = xml.nonEmpty(element, "name");
      // For a type already known, info stays with the unique_ptr and is deleted at the end of this
      // pass.
      if (!repository.count(type)) repository[type] = info.release();
   }
}

Repository *fill(Repository *repository, const std::vector<std::string> &folders) {
   // Read before the folders, so that a toolbox describing a type such as Constant cannot replace
   // the engine's entry.
   readDescriptor("engine", engineTypes, NodeInfo::builtin, *repository);
   for (const std::string &folder : folders) {
      std::vector<std::string> descriptors;
      listFiles(folder, true, [](const std::string &name) { return endsWith(name, descriptorSuffix); }, descriptors);
      for (const std::string &file : descriptors)
         readDescriptor(file, readTextFile(file, "node descriptor"), NodeInfo::toolbox, *repository);
   }
   return repository;
}

}  // namespace

UINodeRepository::Map *UINodeRepository::GlobalRepository() {
   // Starts with the engine's types alone; those of toolboxes appear only after a call to Scan.
   static Map *repository = fill(new Map, {});
   return repository;
}

void UINodeRepository::Scan() { Scan(toolboxFolders()); }

void UINodeRepository::Scan(const std::vector<std::string> &folders) {
   Map fresh;
   try {
      fill(&fresh, folders);
   } catch (BaseException *) {
      // The half-filled map holds plain pointers that its own destructor would not delete. The
      // current repository has not been touched at this point and stays in use.
      clear(fresh);
      throw;
   }
   Map &repository = *GlobalRepository();
   clear(repository);
   // The map object itself stays the same, so a pointer obtained from GlobalRepository remains
   // valid and sees the new contents.
   repository = std::move(fresh);
}

NodeInfo *UINodeRepository::Find(const std::string &type) {
   const Map &repository = *GlobalRepository();
   const auto it = repository.find(type);
   return it == repository.end() ? nullptr : it->second;
}

std::vector<std::string> UINodeRepository::Available() {
   std::vector<std::string> types;
   for (const auto &[type, info] : *GlobalRepository()) types.push_back(type);
   return types;
}

namespace {

// Takes the value of each variable whose name begins with NORVANE_PATH, in the order of the
// environment, so several folders can be given through several variables.
std::vector<std::string> environmentFolders() {
   std::vector<std::string> folders;
   for (char **entry = environ; entry && *entry; ++entry) {
      const std::string_view text = *entry;
      if (!text.starts_with("NORVANE_PATH")) continue;
      const std::size_t first = text.find('=');
      if (first == std::string_view::npos) continue;
      // The value ends at a second equals sign: NORVANE_PATH_A=/opt/a=b gives /opt/a. Without one,
      // the length is npos and the rest of the text is taken.
      const std::size_t second = text.find('=', first + 1);
      folders.emplace_back(text.substr(first + 1, second == std::string_view::npos ? second : second - first - 1));
   }
   return folders;
}

// Two spellings of one folder compare equal.
std::string folderKey(const std::string &folder) {
   std::error_code error;
   const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
   // If the path cannot be resolved, the spelling given is tidied up as text, without following
   // links.
   std::filesystem::path key = (error ? std::filesystem::path(folder) : resolved).lexically_normal();
   // A trailing slash leaves an empty last component, so /opt/t/ is cut back to /opt/t and matches
   // the spelling without it.
   if (!key.has_filename() && key != key.root_path()) key = key.parent_path();
   return key.string();
}

}  // namespace

// Returns the standard folders that the environment does not already name, in the caller's order
// of precedence. Whether they exist is not checked, as listFiles passes over a missing one.
std::vector<std::string> installedToolboxFolders() {
   std::vector<std::string> keys;
   for (const std::string &folder : environmentFolders()) keys.push_back(folderKey(folder));
   std::vector<std::string> candidates;
   std::error_code error;
   const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
   // Goes from the program's folder to its sibling lib: /opt/nv/bin/run gives
   // /opt/nv/lib/norvane/toolbox. A program in /usr/local/bin gives the same folder as the fixed
   // candidate below, which is then dropped as a repeat.
   if (!error) candidates.push_back((program.parent_path().parent_path() / "lib/norvane/toolbox").string());
   candidates.emplace_back("/usr/local/lib/norvane/toolbox");
   std::vector<std::string> folders;
   for (const std::string &folder : candidates) {
      const std::string key = folderKey(folder);
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      keys.push_back(key);
      folders.push_back(folder);
   }
   return folders;
}

std::vector<std::string> toolboxFolders() {
   std::vector<std::string> folders = environmentFolders();
   for (std::string &folder : installedToolboxFolders()) folders.push_back(std::move(folder));
   return folders;
}

// Only lists candidates by their suffix; nothing is loaded here.
void recursiveScanDL(const std::string &path, std::vector<std::string> &files, bool recursive) {
   listFiles(path, recursive,
             [](const std::string &name) { return endsWith(name, ".tlb") || endsWith(name, ".probe") || endsWith(name, ".so"); },
             files);
}

}  // namespace NV
