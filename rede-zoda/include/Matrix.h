#ifndef NV_MATRIX_H
#define NV_MATRIX_H

#include <algorithm>
#include <cstddef>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BinIO.h"
#include "ObjectParser.h"

namespace NV {

// Element access as objects, for callers that do not know the element type.
class BaseMatrix : public Object {
 public:
   virtual int msize() const = 0;
   virtual bool mempty() const = 0;
   virtual ObjectRef getIndex(unsigned long, unsigned long) { throw notImplemented(); }
   virtual void setIndex(unsigned long, unsigned long, ObjectRef) { throw notImplemented(); }

 private:
   GeneralException *notImplemented() const {
      return new GeneralException("Matrix index not implemented for object : " + className(), __FILE__,
                                  __LINE__);
   }
};

// Largest element count the readers accept: far beyond any model of this
// system, and small enough that a corrupt form cannot ask for absurd memory.
constexpr unsigned long maxReadMatrixElements = 1ul << 26;

// rows * cols, refused when it exceeds limit (overflow included). An empty
// dimension counts as one, so that a matrix with no elements cannot claim
// billions of rows and print billions of lines.
inline unsigned long matrixElements(unsigned long rows, unsigned long cols, unsigned long limit) {
   if (std::max(cols, 1ul) > limit / std::max(rows, 1ul))
      throw new GeneralException("Matrix dimensions too large: " + std::to_string(rows) + " by " +
                                     std::to_string(cols),
                                 __FILE__, __LINE__);
   return rows * cols;
}

template <class T, int kind>
class MatrixMethod;

// A rows by cols block of T in row-major order.
template <class T>
class Matrix : public BaseMatrix {
 protected:
   unsigned long rows;
   unsigned long cols;
   std::unique_ptr<T[]> data;

   static constexpr unsigned long maxElements = std::numeric_limits<std::size_t>::max() / sizeof(T);

 public:
   // Elements are not initialised.
   explicit Matrix(unsigned long _rows = 0, unsigned long _cols = 0)
       : rows(_rows), cols(_cols), data(new T[matrixElements(_rows, _cols, maxElements)]) {}
   Matrix(const Matrix &other) : BaseMatrix(other), rows(other.rows), cols(other.cols), data(new T[other.size()]) {
      std::copy(other.data.get(), other.data.get() + size(), data.get());
   }
   Matrix &operator=(const Matrix &other) {
      Matrix copy(other);
      std::swap(rows, copy.rows);
      std::swap(cols, copy.cols);
      std::swap(data, copy.data);
      return *this;
   }
   ~Matrix() override = default;

   unsigned long nrows() const { return rows; }
   unsigned long ncols() const { return cols; }
   unsigned long size() const { return rows * cols; }
   int msize() const override { return static_cast<int>(size()); }
   // A 0 by 5 matrix holds nothing yet is not empty by this test.
   bool mempty() const override { return rows == 0 && cols == 0; }

   T &operator()(unsigned long row, unsigned long col) { return data[row * cols + col]; }
   const T &operator()(unsigned long row, unsigned long col) const { return data[row * cols + col]; }
   T *operator[](unsigned long row) { return data.get() + row * cols; }
   const T *operator[](unsigned long row) const { return data.get() + row * cols; }

   // Keeps the top-left block that both shapes share; the rest is not initialised.
   void resize(unsigned long r, unsigned long c) {
      std::unique_ptr<T[]> block(new T[matrixElements(r, c, maxElements)]);
      unsigned long keepRows = std::min(rows, r), keepCols = std::min(cols, c);
      for (unsigned long i = 0; i < keepRows; i++)
         std::copy(data.get() + i * cols, data.get() + i * cols + keepCols, block.get() + i * c);
      data = std::move(block);
      cols = c;
      rows = r;
   }

   ObjectRef clone() override { return ObjectRef(new Matrix(*this)); }

   void printOn(std::ostream &out) const override;
   void readFrom(std::istream &in) override;
   void serialize(std::ostream &out) const override { MatrixMethod<T, 1>::serialize(*this, out); }
   void unserialize(std::istream &in) override { MatrixMethod<T, 1>::unserialize(*this, in); }
   ObjectRef getIndex(unsigned long row, unsigned long col) override {
      return MatrixMethod<T, 1>::getIndex(*this, row, col);
   }
   void setIndex(unsigned long row, unsigned long col, ObjectRef val) override {
      MatrixMethod<T, 1>::setIndex(*this, row, col, std::move(val));
   }

   // Reads r * c elements through readChunk(destination, count), which answers
   // whether the stream still holds. The elements are gathered in bounded
   // chunks and the matrix takes the new shape only once all have come, so a
   // corrupt count costs no more memory than the stream really delivers. On
   // failure the matrix is left as it was; answers whether all elements came.
   template <class ReadChunk>
   bool readElements(unsigned long r, unsigned long c, ReadChunk readChunk) {
      constexpr std::size_t chunk = 1 << 16;
      unsigned long n = matrixElements(r, c, maxReadMatrixElements);
      std::vector<T> staged;
      while (staged.size() < n) {
         std::size_t start = staged.size();
         std::size_t count = std::min<std::size_t>(chunk, n - start);
         staged.resize(start + count);
         if (!readChunk(staged.data() + start, count)) return false;
      }
      resize(r, c);
      std::copy(staged.begin(), staged.end(), data.get());
      return true;
   }
};

template <class T>
void Matrix<T>::printOn(std::ostream &out) const {
   out << "<" << className() << "\n";
   out << "<rows " << rows << ">\n";
   out << "<cols " << cols << ">\n";
   out << "<data \n";
   for (unsigned long i = 0; i < rows; i++) {
      for (unsigned long j = 0; j < cols; j++) out << (*this)(i, j) << " ";
      out << "\n";
   }
   out << ">\n>\n";
}

template <class T>
void Matrix<T>::readFrom(std::istream &in) {
   unsigned long newRows = 0, newCols = 0;
   bool haveRows = false, haveCols = false;
   while (true) {
      char ch = 0;
      in >> ch;
      if (in && ch == '>') return;
      if (!in || ch != '<') throw new ParsingException("Matrix<T>::readFrom : Parse error: '<' expected");

      std::string word = readWord(in);
      if (word == "rows") {
         in >> newRows;
         haveRows = true;
      } else if (word == "cols") {
         in >> newCols;
         haveCols = true;
      } else if (word == "data") {
         // Without both dimensions there is no shape to read the elements into.
         if (!haveRows || !haveCols)
            throw new ParsingException("Matrix<T>::readFrom : data given before rows and cols");
         readElements(newRows, newCols, [&](T *dest, std::size_t count) {
            for (std::size_t i = 0; i < count && in; i++) readNumber(in, dest[i]);
            return bool(in);
         });
      } else {
         throw new ParsingException("Matrix<T>::readFrom : unknown argument: " + word);
      }
      if (in.fail()) throw new ParsingException("Matrix<T>::readFrom : Parse error trying to build " + word);

      if (readWord(in) != ">") throw new ParsingException("Matrix<T>::readFrom : Parse error: '>' expected ");
   }
}

// Element access and binary form of matrices of numbers.
template <class T>
class MatrixMethod<T, 1> {
   static void checkBounds(const Matrix<T> &m, unsigned long row, unsigned long col, const char *what) {
      if (row >= m.nrows() || col >= m.ncols())
         throw new GeneralException(std::string("Matrix ") + what + " : index out of bound", __FILE__,
                                    __LINE__);
   }

 public:
   static void serialize(const Matrix<T> &m, std::ostream &out) {
      out << "{" << m.className() << "\n|";
      unsigned long dims[2] = {m.nrows(), m.ncols()};
      BinIO::write(out, dims, 2);
      BinIO::write(out, m[0], static_cast<int>(m.size()));
      out << "}";
   }

   // The stream is checked at every step: a truncated or corrupt body throws
   // instead of leaving garbage behind.
   static void unserialize(Matrix<T> &m, std::istream &in) {
      unsigned long dims[2] = {0, 0};
      BinIO::read(in, dims, 2);
      if (!in) throw new GeneralException("Matrix unserialize : truncated dimensions", __FILE__, __LINE__);
      if (!m.readElements(dims[0], dims[1], [&](T *dest, std::size_t count) {
             BinIO::read(in, dest, static_cast<int>(count));
             return bool(in);
          }))
         throw new GeneralException("Matrix unserialize : truncated data", __FILE__, __LINE__);
      char ch = 0;
      in >> ch;
      if (!in || ch != '}') throw new GeneralException("Matrix unserialize : '}' expected", __FILE__, __LINE__);
   }

   static ObjectRef getIndex(Matrix<T> &m, unsigned long row, unsigned long col) {
      checkBounds(m, row, col, "getIndex");
      return ObjectRef(NetCType<T>::alloc(m(row, col)));
   }

   static void setIndex(Matrix<T> &m, unsigned long row, unsigned long col, ObjectRef val) {
      checkBounds(m, row, col, "setIndex");
      RCPtr<NetCType<T>> value(val);
      m(row, col) = value->val();
   }
};

}  // namespace NV

#endif
