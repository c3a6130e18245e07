/*
 * Converts a matrix packet between raw bytes, its fields and a text form. The setters each fill
 * one field from bytes, and setDataSize has to run before setBuffer, which copies as many bytes as
 * were sized. printOn writes bracketed entries of key and value, leaving out empty ids, all-zero
 * lists and empty data; readFrom parses the same keys into a new matrix, which then replaces this
 * one. Data bytes are written in hexadecimal, as are ids that plain text could not carry.
 */
#include "JitterMatrix.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <sstream>

#include "ObjectParser.h"
#include "model_text.h"

namespace NV {

// Registers the type during static initialisation, before any text can name it.
static int dummy_init_for_JitterMatrix =
    Object::addObjectType<JitterMatrix>("JitterMatrix", new ObjectFactory<JitterMatrix>("JitterMatrix"));

// A negative length gives an empty string.
std::string reverse(const char *bytes, int length) {
   std::string out(bytes, static_cast<std::size_t>(std::max(length, 0)));
   std::reverse(out.begin(), out.end());
   return out;
}

namespace {

// memcpy reads the integer in host byte order from any address, aligned or not.
std::int32_t hostInt(const char *bytes) {
   std::int32_t v;
   std::memcpy(&v, bytes, sizeof v);
   return v;
}

// Turns each group of four bytes round before reading it: on a little-endian host, 00 00 00 05
// becomes 5. The other integer setters take their bytes as they come.
void wireInts(std::array<std::int32_t, _jit_net_packet_matrix::maxDimensions> &to, const char *bytes) {
   for (std::size_t i = 0; i < to.size(); ++i) to[i] = hostInt(reverse(bytes + 4 * i, 4).data());
}

constexpr char hexDigits[] = "0123456789abcdef";

std::string hex(const char *bytes, std::size_t n) {
   std::string out;
   out.reserve(2 * n);
   for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      out += hexDigits[b >> 4];
      out += hexDigits[b & 15];
   }
   return out;
}

// Reads hexadecimal digit pairs up to the next blank or '>', at most limit
// bytes; false on anything else.
bool readHex(std::istream &in, std::vector<char> &out, std::size_t limit) {
   out.clear();
   in >> std::ws;
   auto digit = [](int c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
   while (true) {
      // Only peeks, so the closing '>' or blank is left for the caller.
      const int c = in.peek();
      if (c == EOF || c == '>' || std::isspace(c)) return true;
      const int hi = digit(in.get());
      const int lo = digit(in.get());
      // Upper-case digits, an odd digit count and a pair beyond the limit fail here.
      if (hi < 0 || lo < 0 || out.size() >= limit) return false;
      // For example, "7f" gives 7 * 16 + 15 = 127.
      out.push_back(static_cast<char>(hi * 16 + lo));
   }
}

// Plain ids stand as they are; others (blanks, brackets, control bytes)
// in hexadecimal behind "0x".
bool plainId(const std::string &id) {
   // An id that itself starts with "0x" is also written in hexadecimal, or readId would take its
   // text for digits.
   return !id.starts_with("0x") && std::all_of(id.begin(), id.end(), [](char c) {
      return std::isgraph(static_cast<unsigned char>(c)) && c != '<' && c != '>';
   });
}

std::string printedId(const std::string &id) { return plainId(id) ? id : "0x" + hex(id.data(), id.size()); }

bool readId(std::istream &in, std::string &id) {
   in >> std::ws;
   if (in.peek() == '0') {
      in.get();
      if (in.peek() == 'x') {
         in.get();
         std::vector<char> bytes;
         if (!readHex(in, bytes, 4)) return false;
         id.assign(bytes.begin(), bytes.end());
         return true;
      }
      // Puts the '0' back, so that a plain id such as "01ab" keeps its first character.
      in.unget();
   }
   id.clear();
   // Takes at most four characters; what follows a longer id stays in the stream.
   while (id.size() < 4 && in.peek() != EOF && in.peek() != '>' && !std::isspace(in.peek()))
      id += static_cast<char>(in.get());
   return !id.empty();
}

// Trailing zeros are dropped, since readList fills them in again: 4, 0, 3 and then zeros prints as
// "4 0 3". A list of zeros prints nothing.
void printList(std::ostream &out, const char *key, const std::array<std::int32_t, 32> &values) {
   std::size_t n = values.size();
   while (n > 0 && values[n - 1] == 0) --n;
   if (n == 0) return;
   out << "<" << key;
   for (std::size_t i = 0; i < n; ++i) out << " " << values[i];
   out << "> ";
}

bool readList(std::istream &in, std::array<std::int32_t, 32> &values) {
   values.fill(0);
   for (std::size_t i = 0;; ++i) {
      in >> std::ws;
      if (in.peek() == '>') return true;
      // A 33rd value fails, as does anything that is not an integer.
      if (i == values.size() || !(in >> values[i])) return false;
   }
}

}  // namespace

void JitterMatrix::setIDHeader(const char *bytes) { header.id.assign(bytes, 4); }
void JitterMatrix::setSizeHeader(const char *bytes) { header.size = hostInt(bytes); }
void JitterMatrix::setIDMatrix(const char *bytes) { matrix.id.assign(bytes, 4); }
void JitterMatrix::setSizeMatrix(const char *bytes) { matrix.size = hostInt(bytes); }
void JitterMatrix::setPlaneCount(const char *bytes) { matrix.planecount = hostInt(bytes); }
void JitterMatrix::setType(const char *bytes) { matrix.type = hostInt(bytes); }
void JitterMatrix::setDimCount(const char *bytes) { matrix.dimcount = hostInt(bytes); }
void JitterMatrix::setDim(const char *bytes) { wireInts(matrix.dim, bytes); }
void JitterMatrix::setDimStride(const char *bytes) { wireInts(matrix.dimstride, bytes); }
void JitterMatrix::setTime(const char *bytes) { std::memcpy(&matrix.time, bytes, sizeof matrix.time); }

void JitterMatrix::setDataSize(const char *bytes) {
   const std::int32_t size = hostInt(bytes);
   // Checked before the buffer is allocated, so a bad size can neither go negative in the cast nor
   // claim too much memory.
   if (size < 0 || size > maxDataSize)
      throw new GeneralException("JitterMatrix: data size " + std::to_string(size) + " outside 0 to " +
                                     std::to_string(maxDataSize),
                                 __FILE__, __LINE__);
   matrix.datasize = size;
   data.assign(static_cast<std::size_t>(size), 0);
}

// Reads exactly data.size() bytes, so the caller must supply at least that many.
void JitterMatrix::setBuffer(const char *bytes) { std::copy(bytes, bytes + data.size(), data.begin()); }

void JitterMatrix::printOn(std::ostream &out) const {
   out << "<JitterMatrix ";
   if (!header.id.empty()) out << "<id " << printedId(header.id) << "> ";
   out << "<header_size " << header.size << "> ";
   if (!matrix.id.empty()) out << "<matrix_id " << printedId(matrix.id) << "> ";
   out << "<matrix_size " << matrix.size << "> <planecount " << matrix.planecount << "> <type " << matrix.type
       << "> <dimcount " << matrix.dimcount << "> ";
   printList(out, "dim", matrix.dim);
   printList(out, "dimstride", matrix.dimstride);
   // 17 significant digits are enough to bring a double back exactly.
   out << "<time " << std::setprecision(17) << matrix.time << std::setprecision(6) << "> ";
   if (!data.empty()) out << "<data " << hex(data.data(), data.size()) << "> ";
   out << ">";
}

void JitterMatrix::readFrom(std::istream &in) {
   // Keys absent from the text keep the values of a new matrix, not those this one held.
   JitterMatrix read;
   // A value that does not read leaves the stream failed, which names the key.
   auto read_ok = [&in](bool ok) {
      if (!ok) in.setstate(std::ios::failbit);
      // True means that the key is known, even if its value was bad; an unknown key gets false at
      // the end.
      return true;
   };
   readItems(in, "JitterMatrix", [&](const std::string &key) {
      if (key == "id") return read_ok(readId(in, read.header.id));
      if (key == "matrix_id") return read_ok(readId(in, read.matrix.id));
      if (key == "header_size") return read_ok(bool(in >> read.header.size));
      if (key == "matrix_size") return read_ok(bool(in >> read.matrix.size));
      if (key == "planecount") return read_ok(bool(in >> read.matrix.planecount));
      if (key == "type") return read_ok(bool(in >> read.matrix.type));
      if (key == "dimcount") return read_ok(bool(in >> read.matrix.dimcount));
      if (key == "dim") return read_ok(readList(in, read.matrix.dim));
      if (key == "dimstride") return read_ok(readList(in, read.matrix.dimstride));
      if (key == "time") return read_ok(bool(readNumber(in, read.matrix.time)));
      if (key == "data") {
         read_ok(readHex(in, read.data, maxDataSize));
         // The size is taken from the bytes read and is not a key of its own, so the two agree.
         read.matrix.datasize = static_cast<std::int32_t>(read.data.size());
         return true;
      }
      return false;
   });
   *this = read;
}

}  // namespace NV
