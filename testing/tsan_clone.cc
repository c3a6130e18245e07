// Built into the test programs under ThreadSanitizer only.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until it
// execs, the child runs in the parent's memory with the parent thread's
// thread-local data. ThreadSanitizer's clone hook takes every clone for a
// fork and does its after-fork bookkeeping in the child, here on the parent's
// own state: the starting thread then ignores the locks it takes, so accesses
// that one mutex orders are reported as races, and if other threads were
// alive the process counts as forked, so the next thread it starts ends it.
// A clone that shares memory is no fork: it goes to the C library's clone.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) {
   using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
   static const Clone sanitized = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
   static const Clone plain =
       reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
   va_list more;
   va_start(more, arg);
   pid_t *parentTid = va_arg(more, pid_t *);
   void *tls = va_arg(more, void *);
   pid_t *childTid = va_arg(more, pid_t *);
   va_end(more);
   return (flags & CLONE_VM ? plain : sanitized)(fn, stack, flags, arg, parentTid, tls, childTid);
}
