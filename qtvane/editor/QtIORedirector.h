#ifndef NV_QT_IO_REDIRECTOR_H
#define NV_QT_IO_REDIRECTOR_H

#include <QByteArray>
#include <QObject>
#include <streambuf>

namespace NV {

// A stream buffer that turns everything written to its stream into signals,
// one per write, so a window can show a standard stream. It holds nothing
// back. The text travels as a copy of its own: a receiver on another thread
// gets it after the writer has moved on.
class QtIORedirector : public QObject, public std::streambuf {
   Q_OBJECT

 public:
   explicit QtIORedirector(QObject *parent = nullptr) : QObject(parent) {}

 signals:
   void newOutput(const QByteArray &text);

 protected:
   std::streamsize xsputn(const char *s, std::streamsize n) override {
      emit newOutput(QByteArray(s, static_cast<qsizetype>(n)));
      return n;
   }
   // Single characters, such as the newline of std::endl, come this way.
   int_type overflow(int_type c) override {
      if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
      const char text = traits_type::to_char_type(c);
      emit newOutput(QByteArray(&text, 1));
      return c;
   }
};

}  // namespace NV

#endif
