#ifndef NV_NUMBER_IO_H
#define NV_NUMBER_IO_H

#include <cctype>
#include <charconv>
#include <complex>
#include <concepts>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>

namespace NV {

namespace detail {

// A real number as the stream writes it, "nan", "-nan", "inf" and "-inf"
// included: the standard extractor refuses those, so saved models holding
// them would not read back.
template <std::floating_point T>
std::istream &readReal(std::istream &in, T &value) {
   std::istream::sentry ready(in);
   if (!ready) return in;
   int c = in.peek();
   const bool negative = c == '-';
   const bool signed_ = negative || c == '+';
   if (signed_) {
      in.get();
      c = in.peek();
   }
   if (c == 'n' || c == 'i') {
      std::string word;
      while (word.size() < 8 && std::islower(in.peek())) word += static_cast<char>(in.get());
      if (word == "nan")
         value = std::numeric_limits<T>::quiet_NaN();
      else if (word == "inf" || word == "infinity")
         value = std::numeric_limits<T>::infinity();
      else
         in.setstate(std::ios::failbit);
      if (negative) value = -value;
      return in;
   }
   // A sign stands right before its digits.
   if (signed_ && !std::isdigit(c) && c != '.') {
      in.setstate(std::ios::failbit);
      return in;
   }
   T magnitude{};
   if (in >> magnitude) value = negative ? -magnitude : magnitude;
   return in;
}

}  // namespace detail

// Writes " " and each value, exactly as `out << " " << value` would. With
// the stream's default flags and the classic locale the inserter's text is
// printf's "%.*g" at the stream's precision, which to_chars gives without
// the inserter's locale machinery (most of the cost of printing a vector).
template <std::floating_point T>
void writeReals(std::ostream &out, std::span<const T> values) {
   const std::streamsize precision = out.precision();
   if (out.flags() != (std::ios::dec | std::ios::skipws) || out.width() != 0 || precision < 0 || precision > 40 ||
       out.getloc() != std::locale::classic()) {
      for (T value : values) out << " " << value;
      return;
   }
   constexpr std::size_t kNumberRoom = 64;  // "%.40g" of any double is shorter
   char text[4096];
   char *end = text;
   for (T value : values) {
      if (text + sizeof text - end < static_cast<std::ptrdiff_t>(kNumberRoom)) {
         out.write(text, end - text);
         end = text;
      }
      *end++ = ' ';
      end = std::to_chars(end, end + kNumberRoom - 1, value, std::chars_format::general,
                          static_cast<int>(precision)).ptr;
   }
   out.write(text, end - text);
}

// Reads one number of any element type; reals and complex parts also take
// the words the writer uses for NaN and infinities.
template <class T>
std::istream &readNumber(std::istream &in, T &value) {
   if constexpr (std::is_floating_point_v<T>) {
      return detail::readReal(in, value);
   } else if constexpr (std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>) {
      // "(re,im)", "(re)" or a bare real part, as the standard form allows.
      typename T::value_type re{}, im{};
      char ch = 0;
      if (!(in >> ch)) return in;
      if (ch != '(') {
         in.putback(ch);
         if (detail::readReal(in, re)) value = T(re, 0);
         return in;
      }
      if (!detail::readReal(in, re) || !(in >> ch)) return in;
      if (ch == ',' && (!detail::readReal(in, im) || !(in >> ch))) return in;
      if (ch != ')') {
         in.setstate(std::ios::failbit);
         return in;
      }
      value = T(re, im);
      return in;
   } else {
      return in >> value;
   }
}

}  // namespace NV

#endif
