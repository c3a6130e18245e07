#ifndef NV_BASE_EXCEPTION_H
#define NV_BASE_EXCEPTION_H

#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace NV {

class Node;

// Failures are thrown as heap pointers and caught as BaseException*; the
// catcher prints and deletes them, or chains them with add() and throws on.
class BaseException {
 public:
   virtual void print(std::ostream &out) = 0;
   virtual void freeze() {}
   virtual ~BaseException() = default;
   virtual BaseException *add(BaseException *e);
};

class ExceptionStack : public BaseException {
   std::vector<BaseException *> stack;

 public:
   ExceptionStack() = default;
   ExceptionStack(const ExceptionStack &) = delete;
   ExceptionStack &operator=(const ExceptionStack &) = delete;

   void print(std::ostream &out) override {
      for (BaseException *e : stack)
         if (e) e->print(out);
   }
   void freeze() override {
      for (BaseException *e : stack)
         if (e) e->freeze();
   }
   ~ExceptionStack() override {
      for (BaseException *e : stack) delete e;
   }
   BaseException *add(BaseException *e) override {
      stack.push_back(e);
      return this;
   }
   const std::vector<BaseException *> &members() const { return stack; }
};

inline BaseException *BaseException::add(BaseException *e) {
   ExceptionStack *s = new ExceptionStack;
   s->add(this);
   s->add(e);
   return s;
}

class GeneralException : public BaseException {
 protected:
   std::string message;
   std::string file;
   int line;

 public:
   GeneralException(std::string _message, std::string _file, int _line)
       : message(std::move(_message)), file(std::move(_file)), line(_line) {}
   void print(std::ostream &out) override {
      out << file << " line " << line << ": " << message << std::endl;
   }
   const std::string &getMessage() const { return message; }
};

class ParsingException : public BaseException {
 protected:
   std::string message;

 public:
   explicit ParsingException(std::string _message) : message(std::move(_message)) {}
   void print(std::ostream &out) override { out << message << std::endl; }
   const std::string &getMessage() const { return message; }
};

// A node's failure. Its constructor, print and freeze are the engine's. The
// node's name is taken at once: a node's constructor may throw one about
// itself, and that node is gone before anyone catches it. Freezing forgets the
// node, so the exception can outlive the network.
class NodeException : public BaseException {
 protected:
   std::string message;
   Node *node;
   std::string file;
   int line;
   bool frozen;
   std::string nodeName;

 public:
   NodeException(Node *_node, std::string _message, const char *_file, int _line);
   void print(std::ostream &out) override;
   void freeze() override;
   ~NodeException() override;
   const std::string &getMessage() const { return message; }
   Node *getNode() const { return node; }
};

class GenericCastException : public BaseException {
   std::string detail;

 public:
   void print(std::ostream &out) override = 0;
   // The run-time type names of the value cast and of the type wanted.
   virtual std::string givenType() const = 0;
   virtual std::string wantedType() const = 0;
   // Words that print after the cast's own text, on the same line.
   void explain(std::string words) { detail = std::move(words); }
   const std::string &explanation() const { return detail; }
};

template <class T>
class CastException : public GenericCastException {
   std::string type;

 public:
   explicit CastException(std::string _type) : type(std::move(_type)) {}
   void print(std::ostream &out) override {
      out << "Cast error: Trying to cast ObjectRef (" << type << ") into " << typeid(T).name() << explanation()
          << std::endl;
   }
   std::string givenType() const override { return type; }
   std::string wantedType() const override { return typeid(T).name(); }
};

// The run-time type name of what p points to, "null" for nothing.
template <class Z>
std::string dynamicName(const Z *p) {
   if (!p) return "null";
   const Z &object = *p;
   return typeid(object).name();
}

template <class Z, class T>
class PtrCastException : public GenericCastException {
   std::string type;

 public:
   explicit PtrCastException(const Z *p) : type(dynamicName(p)) {}
   void print(std::ostream &out) override {
      out << "Cast error: Trying to cast RCPtr <" << typeid(Z).name() << "> (" << type
          << ") into RCPtr<" << typeid(T).name() << ">" << explanation() << std::endl;
   }
   std::string givenType() const override { return type; }
   std::string wantedType() const override { return typeid(T).name(); }
};

}  // namespace NV

#endif
