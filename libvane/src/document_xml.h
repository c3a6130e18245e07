#ifndef NV_DOCUMENT_XML_H
#define NV_DOCUMENT_XML_H

#include <cstddef>
#include <string>

namespace NV {

class UIDocument;

// The document file format (docs/document-format.md).
class DocumentXml {
 public:
   // Fills an empty document that nobody observes; throws a BaseException*
   // naming the problem and its line. The document then holds what was read
   // before the failure: its settings and the networks read whole.
   static void read(UIDocument &doc, const char *text, std::size_t size);
   static std::string write(const UIDocument &doc);
};

}  // namespace NV

#endif
