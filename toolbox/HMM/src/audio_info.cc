#include "audio_info.h"

#include "model_text.h"

namespace NV {

namespace {

// The text sits between double quotes; a quote or a backslash inside it is
// written behind a backslash so that it reads back.
void writeQuoted(std::ostream &out, const std::string &text) {
   out << '"';
   for (char c : text) {
      if (c == '"' || c == '\\') out << '\\';
      out << c;
   }
   out << '"';
}

// Skips to the opening quote, then takes everything up to the closing one.
// A backslash before anything but a quote or a backslash is kept as it is,
// so texts saved before escaping read unchanged.
void readQuoted(std::istream &in, std::string &text) {
   text.clear();
   char c = 0;
   while (in.get(c) && c != '"') {
   }
   while (in.get(c) && c != '"') {
      if (c == '\\' && (in.peek() == '"' || in.peek() == '\\')) in.get(c);
      text += c;
   }
}

}  // namespace

void AudioInfo::printOn(std::ostream &out) const {
   out << "<AudioInfo " << std::endl;
   out << "<ortho ";
   writeQuoted(out, ortho);
   out << " >" << std::endl;
   if (has_coarse) {
      out << "<coarse_start " << coarse_start << ">" << std::endl;
      out << "<coarse_end " << coarse_end << ">" << std::endl;
   }
   if (has_fine) {
      out << "<fine_start " << fine_start << ">" << std::endl;
      out << "<fine_end " << fine_end << ">" << std::endl;
   }
   out << ">" << std::endl;
}

void AudioInfo::readFrom(std::istream &in) {
   readItems(in, "AudioInfo", [&](const std::string &key) {
      if (key == "ortho") {
         readQuoted(in, ortho);
      } else if (key == "coarse_start" || key == "coarse_end") {
         in >> (key == "coarse_start" ? coarse_start : coarse_end);
         has_coarse = true;
      } else if (key == "fine_start" || key == "fine_end") {
         in >> (key == "fine_start" ? fine_start : fine_end);
         has_fine = true;
      } else {
         return false;
      }
      return true;
   });
}

std::istream &operator>>(std::istream &in, AudioInfo &info) { return readTyped(in, info, "AudioInfo"); }

static int AudioInfo_registered =
    Object::addObjectType<AudioInfo>("AudioInfo", new ObjectFactory<AudioInfo>("AudioInfo"));

}  // namespace NV
