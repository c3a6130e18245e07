#ifndef NV_ARRAY_H
#define NV_ARRAY_H

#include <cmath>
#include <cstddef>
#include <iostream>

#include "Vector.h"
#include "vec.h"

namespace NV {

// A vector with element-wise arithmetic and norms. Arrays are never pooled.
// Its text form is the vector's; the body is read as bare numbers up to the
// closing character.
template <class T>
class Array : public Vector<T> {
 public:
   Array() = default;
   explicit Array(int n, const T &x = T()) : Vector<T>(static_cast<unsigned long>(n), x) {}
   Array(const Array &) = default;
   Array &operator=(const Array &a) {
      Vector<T>::operator=(a);
      return *this;
   }

   void destroy() override { delete this; }

   // k numbers leave exactly k elements; with none the contents stay.
   void readFrom(std::istream &in) override {
      std::size_t k = 0;
      T value;
      while (!in.eof() && readNumber(in, value)) {
         this->resize(k + 1);
         (*this)[k++] = value;
      }
      in.clear();
      char closing = 0;
      in >> closing;
   }

   Array &operator*=(T a) {
      for (T &x : *this) x *= a;
      return *this;
   }
   Array operator*(T a) const {
      Array result(*this);
      result *= a;
      return result;
   }

   Array &operator+=(const Array &b) {
      std::size_t n = commonSize(b);
      for (std::size_t i = 0; i < n; i++) (*this)[i] += b[i];
      return *this;
   }
   Array &operator-=(const Array &b) {
      std::size_t n = commonSize(b);
      for (std::size_t i = 0; i < n; i++) (*this)[i] -= b[i];
      return *this;
   }
   Array operator+(const Array &b) const {
      Array result(*this);
      result += b;
      return result;
   }
   Array operator-(const Array &b) const {
      Array result(*this);
      result -= b;
      return result;
   }

   // Inner product, summed in index order.
   T operator*(const Array &b) const {
      std::size_t n = commonSize(b);
      T sum = 0;
      for (std::size_t i = 0; i < n; i++) sum += (*this)[i] * b[i];
      return sum;
   }

   Array operator-() const {
      Array result(static_cast<int>(this->size()));
      for (std::size_t i = 0; i < this->size(); i++) result[i] = -(*this)[i];
      return result;
   }

   T norm2() const { return vec_norm2(this->data(), static_cast<int>(this->size())); }
   T norm() const { return std::sqrt(norm2()); }

 private:
   // Operands of different sizes are reported, then combined only as far as
   // both reach.
   std::size_t commonSize(const Array &b) const {
      if (b.size() == this->size()) return b.size();
      std::cerr << "Array size mismatch" << std::endl;
      return std::min(b.size(), this->size());
   }
};

}  // namespace NV

#endif
