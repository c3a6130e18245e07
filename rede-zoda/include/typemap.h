#ifndef NV_TYPEMAP_H
#define NV_TYPEMAP_H

#include <map>
#include <typeinfo>

namespace NV {

// Orders run-time types by type_info::before, which compares type names, so
// that a type seen from two shared libraries is one key.
struct compare_const_type_info_ptr {
   bool operator()(const std::type_info *a, const std::type_info *b) const { return a->before(*b); }
};

template <class V>
class TypeMap : public std::map<const std::type_info *, V, compare_const_type_info_ptr> {};

}  // namespace NV

#endif
