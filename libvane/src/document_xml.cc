/*
 * Turns a document model into XML text and back. write() walks the model and emits a Document
 * element with the comments, parameters and networks. read() goes in two rounds: it first creates
 * the networks empty, then fills them so that a network comes after those its nodes use, because a
 * sub-network's node takes its terminals from the filled network. Refusals by the model are
 * reported at the XML element that caused them, and a failed read leaves just the networks that
 * were read whole.
 */
#include "document_xml.h"

#include <charconv>
#include <climits>
#include <set>
#include <sstream>
#include <unordered_map>

#include "UIDocument.h"
#include "docmodel_internal.h"
#include "xml_reader.h"

namespace NV {

namespace {

// The shortest text that reads back as the same number.
std::string number(double value) {
   // The shortest form of a double needs at most 24 characters, so the buffer cannot run out.
   char text[64];
   const auto result = std::to_chars(text, text + sizeof text, value);
   return std::string(text, result.ptr);
}

// readDocument() accepts exactly these two words.
const char *networkTypeName(UINetwork::Type type) { return type == UINetwork::iterator ? "iterator" : "plain"; }

void setAttributes(pugi::xml_node element, std::initializer_list<std::pair<const char *, std::string>> attributes) {
   for (const auto &[name, value] : attributes) element.append_attribute(name).set_value(value.c_str());
}

}  // namespace

// A GeneralException gives its bare message; another kind is printed and loses its trailing
// newlines. The result is formed before owned destroys the exception, and the caller must not use
// e afterwards.
std::string messageOf(BaseException *e) {
   std::unique_ptr<BaseException> owned(e);
   if (auto *g = dynamic_cast<GeneralException *>(e)) return g->getMessage();
   std::ostringstream text;
   e->print(text);
   std::string message = text.str();
   while (!message.empty() && message.back() == '\n') message.pop_back();
   return message;
}

// Reads one document into a fresh UIDocument through the model's own
// operations, so that a file is held to the rules that edits are.
class DocumentReader {
 public:
   DocumentReader(UIDocument &doc, const XmlReader &xml) : doc(doc), xml(xml) {}

   void read(pugi::xml_node root);

 private:
   void readDocument(pugi::xml_node root);
   void dropNetworksNotReadWhole();
   // Runs step and turns an exception of the model into a failure at element. fail() has to throw,
   // since a step with a result leaves nothing to return after it.
   template <class F>
   auto at(pugi::xml_node element, F &&step) {
      try {
         return step();
      } catch (BaseException *e) {
         xml.fail(element, messageOf(e));
      }
   }
   void readDocumentParameter(pugi::xml_node element, std::set<std::string> &names);
   void readNetwork(pugi::xml_node element, UINetwork *net);
   void readNode(pugi::xml_node element, UINetwork *net);
   void readLink(pugi::xml_node element, UINetwork *net);
   void readNetTerminal(pugi::xml_node element, UINetwork *net);
   UINode *nodeNamed(pugi::xml_node element, UINetwork *net, const char *attribute);
   UITerminal *terminalNamed(pugi::xml_node element, UINode *node, const std::string &name, bool input);
   std::vector<std::size_t> usedNetworks(pugi::xml_node element,
                                         const std::unordered_map<std::string_view, std::size_t> &networks);

   UIDocument &doc;
   const XmlReader &xml;
   // Kept for the whole document, so two networks cannot share a link id either.
   std::set<int> linkIds;
   // Filled one network at a time as readDocument() finishes it; read() drops the rest on failure.
   std::set<const UINetwork *> readWhole;
};

// Catches whatever was thrown, tidies the document and throws the same exception on. The category,
// port, comments and parameters read so far stay.
void DocumentReader::read(pugi::xml_node root) {
   try {
      readDocument(root);
   } catch (...) {
      dropNetworksNotReadWhole();
      throw;
   }
}

// A network read in part or not at all goes. Those read whole stay: each was
// read after the networks it uses, so none of their nodes names one that goes.
void DocumentReader::dropNetworksNotReadWhole() {
   doc.reading = true;
   for (UINetwork *net : doc.get_networks())
      if (!readWhole.count(net)) doc.removeNetwork(net, true);
   // A throw inside readNetwork() skips the line of readDocument() that clears reading; this one
   // makes up for it.
   doc.reading = false;
}

void DocumentReader::readDocument(pugi::xml_node root) {
   xml.expectAttributes(root, {"version"}, {"category", "connectionPort"});
   xml.expectChildren(root, {"Comments", "Parameter", "Network"});
   // Compared as text: 1.0 and a missing version are refused too.
   if (std::string_view(root.attribute("version").value()) != "1")
      xml.fail(root, "unsupported document version '" + std::string(root.attribute("version").value()) + "'");
   doc.category = root.attribute("category").value();
   doc.connectionPort = static_cast<int>(xml.integer(root, "connectionPort", 0, 65535, 0));

   std::set<std::string> parameterNames;
   std::vector<pugi::xml_node> networkElements;
   bool hasComments = false;
   for (pugi::xml_node element : root.children()) {
      const std::string_view name = element.name();
      if (name == "Comments") {
         // exchange returns the old flag, so the first element passes and sets it.
         if (std::exchange(hasComments, true)) xml.fail(element, "a second <Comments> element");
         xml.expectAttributes(element, {});
         doc.comments = xml.text(element);
      } else if (name == "Parameter") {
         readDocumentParameter(element, parameterNames);
      } else if (name == "Network") {
         xml.expectAttributes(element, {"name", "type"}, {"description"});
         const std::string type = element.attribute("type").value();
         if (type != "plain" && type != "iterator")
            xml.fail(element, "network type must be plain or iterator, not '" + type + "'");
         UINetwork *net = at(element, [&] {
            return doc.addNetwork(element.attribute("name").value(),
                                  type == "iterator" ? UINetwork::iterator : UINetwork::plain);
         });
         net->description = element.attribute("description").value();
         // Kept in step with the document's networks: index i means the same network here, in uses
         // and in networks below. This relies on doc starting without networks and on addNetwork()
         // keeping the order of creation.
         networkElements.push_back(element);
      }
   }

   // A network is filled after the networks its nodes use, whose terminals
   // those nodes take.
   std::unordered_map<std::string_view, std::size_t> networkIndex;
   // The keys are views of the XML's own attribute text, which has to outlive the map.
   for (std::size_t i = 0; i < networkElements.size(); ++i)
      networkIndex.emplace(networkElements[i].attribute("name").value(), i);
   std::vector<std::vector<std::size_t>> uses;
   for (pugi::xml_node element : networkElements) uses.push_back(usedNetworks(element, networkIndex));
   std::vector<std::size_t> order;
   // If A and B use each other and C uses A, order lacks all three, yet the message should name A
   // or B; networkOnCycle() tells them from C.
   if (!dependencyOrder(uses, order)) {
      const std::size_t stuck = networkOnCycle(uses, order);
      xml.fail(networkElements[stuck], "network '" + std::string(networkElements[stuck].attribute("name").value()) +
                                           "' contains itself through its sub-networks");
   }
   const std::vector<UINetwork *> networks = doc.get_networks();
   doc.reading = true;
   for (std::size_t i : order) {
      readNetwork(networkElements[i], networks[i]);
      // Entered after readNetwork() has returned, so a network that failed midway is not counted
      // as whole.
      readWhole.insert(networks[i]);
   }
   doc.reading = false;
}

// An index is listed once per node, so possibly more than once. A node whose type is its own
// network lists itself and so shows up as a cycle. Types that name no network are passed over
// here.
std::vector<std::size_t> DocumentReader::usedNetworks(pugi::xml_node element,
                                                      const std::unordered_map<std::string_view, std::size_t> &networks) {
   std::vector<std::size_t> used;
   for (pugi::xml_node node : element.children("Node"))
      if (const auto it = networks.find(node.attribute("type").value()); it != networks.end())
         used.push_back(it->second);
   return used;
}

// The set refuses a repeated name before the model sees it.
void DocumentReader::readDocumentParameter(pugi::xml_node element, std::set<std::string> &names) {
   xml.expectAttributes(element, {"name", "type"}, {"value", "description"});
   xml.expectChildren(element, {});
   const std::string name = xml.nonEmpty(element, "name");
   if (!names.insert(name).second) xml.fail(element, "document parameter '" + name + "' appears twice");
   at(element, [&] {
      doc.addParameterText(name, element.attribute("value").value(), element.attribute("type").value(),
                           element.attribute("description").value());
   });
}

void DocumentReader::readNetwork(pugi::xml_node element, UINetwork *net) {
   xml.expectChildren(element, {"Node", "Link", "NetTerminal", "Note"});
   // Nodes first: links and network terminals may name any node of the network.
   for (pugi::xml_node child : element.children("Node")) readNode(child, net);
   for (pugi::xml_node child : element.children("Link")) readLink(child, net);
   for (pugi::xml_node child : element.children("NetTerminal")) readNetTerminal(child, net);
   for (pugi::xml_node child : element.children("Note")) {
      xml.expectAttributes(child, {}, {"label", "x", "y", "visible"});
      net->createNote(child.attribute("label").value(), xml.text(child), xml.real(child, "x"), xml.real(child, "y"),
                      xml.flag(child, "visible", true));
   }
}

void DocumentReader::readNode(pugi::xml_node element, UINetwork *net) {
   xml.expectAttributes(element, {"name", "type"}, {"x", "y"});
   xml.expectChildren(element, {"Parameter", "Terminal"});
   const double x = xml.real(element, "x"), y = xml.real(element, "y");
   UINode *node = at(element, [&] {
      return net->createNode(element.attribute("name").value(), element.attribute("type").value(), x, y);
   });
   // Collected before rebuild(), which gets them all at once next to the parameters of the node's
   // type.
   std::vector<ItemInfo> stored;
   for (pugi::xml_node child : element.children("Parameter")) {
      xml.expectAttributes(child, {"name", "type"}, {"value"});
      xml.expectChildren(child, {});
      ItemInfo param{xml.nonEmpty(child, "name"), child.attribute("type").value(), child.attribute("value").value(), ""};
      if (!isParameterType(param.type)) xml.fail(child, "unknown parameter type '" + param.type + "'");
      for (const ItemInfo &earlier : stored)
         if (earlier.name == param.name)
            xml.fail(child, "parameter '" + param.name + "' of node '" + node->name + "' appears twice");
      stored.push_back(param);
   }
   node->parameters->rebuild(UIDocument::interfaceOf(&doc, node->type).params, stored);
   for (pugi::xml_node child : element.children("Terminal")) {
      xml.expectAttributes(child, {"name", "kind"}, {"type", "description"});
      xml.expectChildren(child, {});
      const std::string kind = child.attribute("kind").value();
      if (kind != "input" && kind != "output") xml.fail(child, "terminal kind must be input or output, not '" + kind + "'");
      // Kept as an attribute to tell a missing type, which becomes any, from an empty one, which
      // stays empty.
      const pugi::xml_attribute type = child.attribute("type");
      at(child, [&] {
         node->addTerminal(child.attribute("name").value(), kind == "input" ? UINetTerminal::INPUT : UINetTerminal::OUTPUT,
                           type ? type.value() : "any", child.attribute("description").value());
      });
   }
}

// Does not return null: an unknown name fails at the element that used it.
UINode *DocumentReader::nodeNamed(pugi::xml_node element, UINetwork *net, const char *attribute) {
   const std::string name = element.attribute(attribute).value();
   UINode *node = net->getNodeNamed(name);
   if (!node) xml.fail(element, "network '" + net->name + "' has no node named '" + name + "'");
   return node;
}

// Returns the terminal, adding it where the type leaves room for more. If a node of a registered
// type lists inputs A and B and a link names C, C is appended with type any; on a node that stands
// for a network of the document the same link fails.
UITerminal *DocumentReader::terminalNamed(pugi::xml_node element, UINode *node, const std::string &name, bool input) {
   if (UITerminal *terminal = input ? node->getInputNamed(name) : node->getOutputNamed(name)) return terminal;
   // A sub-network's terminals are known here. Any other type may have more
   // than its descriptor lists (terminals that follow its parameters), and a
   // type nobody describes has those its links and network terminals use:
   // building checks them against the node itself.
   if (name.empty() || doc.getNetworkNamed(node->type))
      xml.fail(element, "node '" + node->name + "' has no " + (input ? "input" : "output") + " named '" + name + "'");
   return node->appendTerminal({name, "any", "", ""}, input, false);
}

void DocumentReader::readLink(pugi::xml_node element, UINetwork *net) {
   xml.expectAttributes(element, {"id", "from", "output", "to", "input"});
   xml.expectChildren(element, {});
   const int id = static_cast<int>(xml.integer(element, "id", 1, INT_MAX, 0));
   if (!linkIds.insert(id).second) xml.fail(element, "link id " + std::to_string(id) + " appears twice");
   // Looking up an end may already append a terminal to its node. If the link is refused after
   // that, the whole network is dropped by read(), so the addition does not linger.
   UITerminal *from = terminalNamed(element, nodeNamed(element, net, "from"), element.attribute("output").value(), false);
   UITerminal *to = terminalNamed(element, nodeNamed(element, net, "to"), element.attribute("input").value(), true);
   // An empty text means the link is allowed.
   if (const std::string refusal = net->linkRefusal(from, to); !refusal.empty())
      xml.fail(element, "link " + std::to_string(id) + ": " + refusal);
   net->makeLink(from, to, id);
}

void DocumentReader::readNetTerminal(pugi::xml_node element, UINetwork *net) {
   xml.expectAttributes(element, {"kind", "node", "terminal", "name"}, {"type", "description"});
   xml.expectChildren(element, {});
   const std::string kindName = element.attribute("kind").value();
   // Starts as INPUT so that the tests below need to set just the other kinds; a word that is none
   // of the three fails.
   UINetTerminal::NetTermType kind = UINetTerminal::INPUT;
   if (kindName == "output") kind = UINetTerminal::OUTPUT;
   else if (kindName == "condition") kind = UINetTerminal::CONDITION;
   else if (kindName != "input")
      xml.fail(element, "network terminal kind must be input, output or condition, not '" + kindName + "'");
   // A condition is looked up among the node's outputs, like an output.
   UITerminal *terminal = terminalNamed(element, nodeNamed(element, net, "node"), element.attribute("terminal").value(),
                                        kind == UINetTerminal::INPUT);
   // A terminal can be a network terminal once; this is tested before the constructor below ties a
   // second one to it.
   if (terminal->getNetTerminal())
      xml.fail(element, "terminal '" + terminal->getName() + "' of node '" + terminal->getNode()->getName() +
                            "' already is a network terminal");
   const pugi::xml_attribute type = element.attribute("type");
   at(element, [&] {
      // The pointer is not kept: the constructor has to enter the object in the model by itself.
      new UINetTerminal(terminal, kind, element.attribute("name").value(), type ? type.value() : "any",
                        element.attribute("description").value());
   });
}

namespace {

void writeNode(pugi::xml_node parent, const UINode *node) {
   pugi::xml_node element = parent.append_child("Node");
   double x, y;
   node->getPos(x, y);
   setAttributes(element, {{"name", node->getName()}, {"type", node->getType()}, {"x", number(x)}, {"y", number(y)}});
   const UINodeParameters *params = node->getParameters();
   // The two lists run in parallel: entry i of both is the same parameter. Besides values, a
   // changed type is stored, even with an empty value, since the defaults would bring back the old
   // one.
   const std::vector<ItemInfo *> &current = params->get_textParams();
   const std::vector<ItemInfo *> &defaults = params->get_defaultTextParams();
   // An empty value is an absent parameter: only what the user set is kept.
   for (std::size_t i = 0; i < current.size(); ++i)
      if (!current[i]->value.empty() || current[i]->type != defaults[i]->type)
         setAttributes(element.append_child("Parameter"),
                       {{"name", current[i]->name}, {"type", current[i]->type}, {"value", current[i]->value}});
   // Stores just the terminals marked as added. The others return with the node's type or, through
   // terminalNamed(), when a link or network terminal names them.
   for (const auto &terminals : {node->getInputs(), node->getOutputs()})
      for (const UITerminal *t : terminals)
         if (t->isAdded())
            setAttributes(element.append_child("Terminal"), {{"name", t->getName()},
                                                             {"kind", t->isInputTerminal() ? "input" : "output"},
                                                             {"type", t->getType()},
                                                             {"description", t->getDescription()}});
}

// Writes nodes before what refers to them, though readNetwork() does not depend on it: it picks
// its children by element name, nodes first. Ends of links and network terminals are stored by
// node and terminal name.
void writeNetwork(pugi::xml_node parent, const UINetwork *net) {
   pugi::xml_node element = parent.append_child("Network");
   setAttributes(element, {{"name", net->getName()}, {"type", networkTypeName(net->getType())}});
   // Left out when empty; the reader takes a missing description as an empty one.
   if (!net->getDescription().empty()) setAttributes(element, {{"description", net->getDescription()}});
   for (const UINode *node : net->getNodes()) writeNode(element, node);
   for (const UILink *link : net->getLinks())
      setAttributes(element.append_child("Link"), {{"id", std::to_string(link->getId())},
                                                   {"from", link->getFromTerminal()->getNode()->getName()},
                                                   {"output", link->getFromTerminal()->getName()},
                                                   {"to", link->getToTerminal()->getNode()->getName()},
                                                   {"input", link->getToTerminal()->getName()}});
   for (const UINetTerminal *t : net->getNetTerminals())
      setAttributes(element.append_child("NetTerminal"), {{"kind", netTerminalKindName(t->getType())},
                                                          {"node", t->getTerminal()->getNode()->getName()},
                                                          {"terminal", t->getTerminal()->getName()},
                                                          {"name", t->getName()},
                                                          {"type", t->getObjectType()},
                                                          {"description", t->getDescription()}});
   for (const UINote *note : net->getNotes()) {
      pugi::xml_node noteElement = element.append_child("Note");
      double x, y;
      note->getPos(x, y);
      setAttributes(noteElement, {{"label", note->getLabel()},
                                  {"x", number(x)},
                                  {"y", number(y)},
                                  {"visible", note->isVisible() ? "true" : "false"}});
      if (!note->getText().empty()) noteElement.text().set(note->getText().c_str());
   }
}

}  // namespace

void DocumentXml::read(UIDocument &doc, const char *text, std::size_t size) {
   const XmlReader xml("Document '" + doc.getName() + "'", text, size);
   // The reader keeps references to doc and xml, which both outlive it here.
   DocumentReader(doc, xml).read(xml.root("Document"));
}

// Networks go out in document order, not in order of use, since readDocument() works out its own
// order. The version written is the one it accepts.
std::string DocumentXml::write(const UIDocument &doc) {
   pugi::xml_document xml;
   pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
   // With a declaration node in the tree, pugixml does not put its default one in front, which
   // would not name the encoding.
   setAttributes(declaration, {{"version", "1.0"}, {"encoding", "UTF-8"}});
   pugi::xml_node root = xml.append_child("Document");
   setAttributes(root, {{"version", "1"},
                        {"category", doc.getCategory()},
                        {"connectionPort", std::to_string(doc.getConnectionPort())}});
   if (!doc.getComments().empty()) root.append_child("Comments").text().set(doc.getComments().c_str());
   // Unlike a node's parameters, these are written even without a value: the record itself is what
   // nodes refer to by name.
   for (const ItemInfo *param : doc.get_textParams())
      setAttributes(root.append_child("Parameter"), {{"name", param->name},
                                                     {"type", param->type},
                                                     {"value", param->value},
                                                     {"description", param->description}});
   for (const UINetwork *net : doc.get_networks()) writeNetwork(root, net);
   std::ostringstream out;
   xml.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
   return out.str();
}

}  // namespace NV
