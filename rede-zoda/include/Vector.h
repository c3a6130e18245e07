#ifndef NV_VECTOR_H
#define NV_VECTOR_H

#include <algorithm>
#include <climits>
#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "BinIO.h"
#include "ObjectParser.h"
#include "VectorPool.h"

namespace NV {

// Element access for callers that do not know the element type.
class BaseVector : public Object {
 public:
   BaseVector() = default;
   BaseVector(const BaseVector &) = default;
   BaseVector &operator=(const BaseVector &other) {
      Object::operator=(other);
      return *this;
   }

   virtual int vsize() const = 0;
   virtual bool vempty() const = 0;
   virtual ObjectRef range(unsigned long first, unsigned long last) = 0;
   virtual ObjectRef getIndex(unsigned long pos) = 0;
   virtual void setIndex(unsigned long pos, ObjectRef val) = 0;
};

template <class T>
class Vector;

template <class T>
struct IsHandle : std::false_type {};
template <class X>
struct IsHandle<RCPtr<X>> : std::true_type {};

// The element kind decides how elements are written, read and indexed:
// 1 numbers, 2 values held by value, 3 handles, 5 raw pointers.
template <class T>
constexpr int vectorElementKind() {
   if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::complex<float>>)
      return 1;
   else if constexpr (IsHandle<T>::value)
      return 3;
   else if constexpr (std::is_pointer_v<T>)
      return 5;
   else
      return 2;
}

// Only float and double vectors are recycled.
template <class T>
constexpr bool isPooledElement = std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
   requires isPooledElement<T>
VectorPool<T> &vectorPoolOf() {
   if constexpr (std::is_same_v<T, float>)
      return floatVectorPool;
   else
      return doubleVectorPool;
}

namespace detail {

inline void checkVectorIndex(unsigned long pos, std::size_t size) {
   if (pos >= size) throw new GeneralException("Vector getIndex : index out of bound", __FILE__, __LINE__);
}

template <class T>
void writeVectorHeader(std::ostream &out, const Vector<T> &v) {
   out << "{" << v.className() << "\n|";
   unsigned long count = v.size();
   BinIO::write(out, &count, 1);
}

// The element count of a binary body. It comes from outside, so it is
// checked before anything is sized by it.
inline std::size_t readVectorCount(std::istream &in) {
   unsigned long count = 0;
   BinIO::read(in, &count, 1);
   if (!in) throw new ParsingException("Vector::unserialize : truncated count");
   if (count > static_cast<unsigned long>(INT_MAX))
      throw new ParsingException("Vector::unserialize : element count out of range");
   return count;
}

inline void readVectorEnd(std::istream &in) {
   char ch = 0;
   if (!(in >> ch) || ch != '}') throw new ParsingException("Vector::unserialize : '}' expected");
}

template <class T>
void requireNoNullHandle(const Vector<T> &v, const char *operation) {
   for (std::size_t i = 0; i < v.size(); i++)
      if (!v[i].get())
         throw new GeneralException(std::string("Vector::") + operation + " : null handle at index " +
                                        std::to_string(i),
                                    __FILE__, __LINE__);
}

}  // namespace detail

// Binary form and indexed access by element kind. The general form, kind 5
// (raw pointers), refuses all four.
template <class T, int kind = vectorElementKind<T>()>
struct VecMethod {
   static void serialize(const Vector<T> &, std::ostream &) {
      throw new GeneralException("VecMethod default serialize should never be called", __FILE__, __LINE__);
   }
   static void unserialize(Vector<T> &, std::istream &) {
      throw new GeneralException("VecMethod default unserialize should never be called", __FILE__, __LINE__);
   }
   static ObjectRef getIndex(Vector<T> &, unsigned long) {
      throw new GeneralException("VecMethod getIndex should never be called", __FILE__, __LINE__);
   }
   static void setIndex(Vector<T> &, unsigned long, ObjectRef) {
      throw new GeneralException("VecMethod setIndex should never be called", __FILE__, __LINE__);
   }
};

// Numbers: raw little-endian elements; indexed access through pooled scalars.
template <class T>
struct VecMethod<T, 1> {
   static void serialize(const Vector<T> &v, std::ostream &out) {
      detail::writeVectorHeader(out, v);
      BinIO::write(out, v.data(), static_cast<int>(v.size()));
      out << "}";
   }

   static void unserialize(Vector<T> &v, std::istream &in) {
      std::size_t count = detail::readVectorCount(in);
      // Grow only as data actually arrives, so a corrupt count cannot size
      // a huge allocation.
      constexpr std::size_t chunk = 1 << 16;
      for (std::size_t done = 0; done < count;) {
         std::size_t n = std::min(chunk, count - done);
         if (v.size() < done + n) v.resize(done + n);
         BinIO::read(in, v.data() + done, static_cast<int>(n));
         if (!in) throw new ParsingException("Vector::unserialize : truncated data");
         done += n;
      }
      v.resize(count);
      detail::readVectorEnd(in);
   }

   static ObjectRef getIndex(Vector<T> &v, unsigned long pos) {
      detail::checkVectorIndex(pos, v.size());
      return ObjectRef(NetCType<T>::alloc(v[pos]));
   }

   static void setIndex(Vector<T> &v, unsigned long pos, ObjectRef val) {
      detail::checkVectorIndex(pos, v.size());
      RCPtr<NetCType<T>> value(val);
      v[pos] = value->val();
   }
};

// Values held by value: no binary form, no indexed access.
template <class T>
struct VecMethod<T, 2> {
   static std::string refusal(const char *what) {
      return std::string(what) + " (" + typeid(T).name() + ")";
   }
   static void serialize(const Vector<T> &, std::ostream &) {
      throw new GeneralException(refusal("Sorry, can't serialize this kind of object"), __FILE__, __LINE__);
   }
   static void unserialize(Vector<T> &, std::istream &) {
      throw new GeneralException(refusal("Sorry, can't unserialize this kind of object"), __FILE__, __LINE__);
   }
   static ObjectRef getIndex(Vector<T> &, unsigned long) {
      throw new GeneralException(refusal("Sorry, can't getIndex for this type of vector"), __FILE__, __LINE__);
   }
   static void setIndex(Vector<T> &, unsigned long, ObjectRef) {
      throw new GeneralException(refusal("Sorry, can't getIndex for this type of vector"), __FILE__, __LINE__);
   }
};

// Handles: the elements' own binary forms; indexed access shares the object.
template <class T>
struct VecMethod<T, 3> {
   static void serialize(const Vector<T> &v, std::ostream &out) {
      detail::requireNoNullHandle(v, "serialize");
      detail::writeVectorHeader(out, v);
      for (const T &element : v) element->serialize(out);
      out << "}";
   }

   static void unserialize(Vector<T> &v, std::istream &in) {
      std::size_t count = detail::readVectorCount(in);
      // Every element takes bytes of its own, so the vector grows with them.
      for (std::size_t i = 0; i < count; i++) {
         if (i == v.size()) v.emplace_back();
         in >> v[i];
      }
      v.resize(count);
      detail::readVectorEnd(in);
   }

   static ObjectRef getIndex(Vector<T> &v, unsigned long pos) {
      detail::checkVectorIndex(pos, v.size());
      return ObjectRef(v[pos]);
   }

   static void setIndex(Vector<T> &v, unsigned long pos, ObjectRef val) {
      detail::checkVectorIndex(pos, v.size());
      v[pos] = val;
   }
};

// Element text: numbers and objects by their own output; a null address
// prints as a null handle does.
template <class T>
void printVectorElement(std::ostream &out, const T &element) {
   if constexpr (vectorElementKind<T>() == 5) {
      if (element)
         out << *element;
      else
         out << "nil";
   } else {
      out << element;
   }
}

// One element of the text form; pointer elements get a new object each, left
// to whoever uses the vector.
template <class T>
T readVectorElement(std::istream &in) {
   if constexpr (vectorElementKind<T>() == 5) {
      std::unique_ptr<std::remove_pointer_t<T>> element(new std::remove_pointer_t<T>);
      in >> *element;
      if (!in) throw new GeneralException("Error reading Vector", __FILE__, __LINE__);
      return element.release();
   } else {
      T element{};
      if constexpr (vectorElementKind<T>() == 1)
         readNumber(in, element);
      else
         in >> element;
      if (!in) throw new GeneralException("Error reading Vector", __FILE__, __LINE__);
      return element;
   }
}

// Text form: "<" name, then " " and each element, then " > ".
template <class T>
void _vector_printOn(const Vector<T> &v, std::ostream &out) {
   out << "<" << v.className();
   if constexpr (std::is_floating_point_v<T>) {
      writeReals(out, std::span<const T>(v.data(), v.size()));
   } else {
      for (const T &element : v) {
         out << " ";
         printVectorElement(out, element);
      }
   }
   out << " > ";
}

// The body after "<" and the type word: elements up to the closing ">".
template <class T>
void _vector_readFrom(Vector<T> &v, std::istream &in) {
   v.clear();
   for (;;) {
      char ch = 0;
      in >> ch;
      if (!in) {
         if constexpr (vectorElementKind<T>() == 5)
            throw new GeneralException("Error reading Vector: '>' expected", __FILE__, __LINE__);
         throw new GeneralException("Error reading Vector", __FILE__, __LINE__);
      }
      if (ch == '>') return;
      in.putback(ch);
      v.push_back(readVectorElement<T>(in));
   }
}

// A reference-counted object that is also a std::vector, which is what nodes
// use to read and write elements.
template <class T>
class Vector : public BaseVector, public std::vector<T> {
 public:
   typedef T basicType;
   static constexpr int kind = vectorElementKind<T>();

   Vector() = default;
   explicit Vector(unsigned long n, const T &x = T()) : std::vector<T>(n, x) {}
   Vector(const Vector &v) : BaseVector(v), std::vector<T>(v) {}
   Vector &operator=(const Vector &v) {
      BaseVector::operator=(v);
      std::vector<T>::operator=(v);
      return *this;
   }

   // A vector of n elements with count 1: recycled (stale values) for float
   // and double, default elements for the other types.
   static Vector<T> *alloc(unsigned long n) {
      if constexpr (isPooledElement<T>) {
         if (n > static_cast<unsigned long>(INT_MAX))
            throw new GeneralException("Vector::alloc : size out of range", __FILE__, __LINE__);
         return vectorPoolOf<T>().newVector(static_cast<int>(n));
      } else {
         return new Vector<T>(n);
      }
   }

   void destroy() override {
      if constexpr (isPooledElement<T>)
         vectorPoolOf<T>().release(this);
      else
         delete this;
   }

   void serialize(std::ostream &out) const override { VecMethod<T>::serialize(*this, out); }
   void unserialize(std::istream &in) override { VecMethod<T>::unserialize(*this, in); }
   void printOn(std::ostream &out) const override { _vector_printOn(*this, out); }
   void prettyPrint(std::ostream &out) const override {
      if constexpr (kind == 1 && !std::is_same_v<T, char>) {
         for (const T &element : *this) out << element << " ";
         out << std::endl;
      } else {
         printOn(out);
      }
   }
   void readFrom(std::istream &in) override { _vector_readFrom(*this, in); }
   ObjectRef clone() override { return ObjectRef(copyOf(0, this->size())); }

   int vsize() const override { return static_cast<int>(this->size()); }
   bool vempty() const override { return this->empty(); }

   ObjectRef range(unsigned long first, unsigned long last) override {
      if (last >= this->size() || first > last + 1)
         throw new GeneralException("Index out of range in BaseVector::range()", __FILE__, __LINE__);
      return ObjectRef(copyOf(first, last + 1));
   }

   ObjectRef getIndex(unsigned long pos) override { return VecMethod<T>::getIndex(*this, pos); }
   void setIndex(unsigned long pos, ObjectRef val) override { VecMethod<T>::setIndex(*this, pos, val); }

 private:
   // Elements [first, end) copied into a vector from alloc.
   Vector<T> *copyOf(std::size_t first, std::size_t end) const {
      Vector<T> *copy = alloc(end - first);
      std::copy(this->begin() + first, this->begin() + end, copy->begin());
      return copy;
   }
};

// The string vector's text form: a fixed type word, elements separated by a
// blank, with every blank, ">", "}" and "\" escaped by a backslash.
template <>
inline void Vector<std::string>::printOn(std::ostream &out) const {
   out << "<Vector<string>";
   for (const std::string &element : *this) {
      out << ' ';
      for (char c : element) {
         if (c == ' ' || c == '>' || c == '}' || c == '\\') out << '\\';
         out << c;
      }
   }
   // Keeps the type word of an empty vector from running into the ">".
   if (empty()) out << ' ';
   out << "> ";
}

// Appends to what the vector holds. Only the blank separates: tabs and line
// breaks belong to the element; empty elements are dropped.
template <>
inline void Vector<std::string>::readFrom(std::istream &in) {
   std::string element;
   for (;;) {
      int c = in.get();
      if (c == '\\') {
         c = in.get();  // the escaped character, whatever it is
      } else if (c == ' ' || c == '}' || c == '>') {
         if (!element.empty()) push_back(element);
         element.clear();
         if (c == '>') return;
         continue;
      }
      if (c == std::char_traits<char>::eof())
         throw new GeneralException("Error reading String: '>' or '}' expected", __FILE__, __LINE__);
      element += static_cast<char>(c);
   }
}

template <>
inline void Vector<std::string>::prettyPrint(std::ostream &out) const {
   for (const std::string &element : *this) out << element << std::endl;
}

template <>
inline void Vector<ObjectRef>::prettyPrint(std::ostream &out) const {
   for (const ObjectRef &element : *this) {
      if (element.get())
         element->prettyPrint(out);
      else
         out << "nil";
      out << std::endl;
   }
}

// Each element copied by its own rule.
template <>
inline ObjectRef Vector<ObjectRef>::clone() {
   detail::requireNoNullHandle(*this, "clone");
   Vector<ObjectRef> *copy = new Vector<ObjectRef>(size());
   ObjectRef result(copy);
   for (std::size_t i = 0; i < size(); i++) (*copy)[i] = (*this)[i]->clone();
   return result;
}

// The typed vector reader: fills an existing vector from its text or binary
// form, accepting the type word "Vector" or the vector's registered name.
template <class T>
std::istream &operator>>(std::istream &in, Vector<T> &vec) {
   const std::string name = ObjectGetClassName<Vector<T>>();
   char ch = 0;
   in >> ch;
   if (!in || (ch != '<' && ch != '{'))
      throw new ParsingException("Parser expected < or { while parsing type " + name);
   std::string word = readWord(in);
   if (!isValidVectorType(in, word, name))
      throw new ParsingException("Parser expected type " + name + " and got " + word);
   if (ch == '<') {
      vec.readFrom(in);
      return in;
   }
   do {
      if (!(in >> ch)) throw new ParsingException("Cannot find sync \"|\" symbol for unserialize");
   } while (ch != '|');
   vec.unserialize(in);
   return in;
}

}  // namespace NV

#endif
