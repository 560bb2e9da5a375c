// How an IDL structure is written in C++, and the property table that follows from it. All
// structures are final and keyless. Everything here is constant, so any thread may use it.
//
//   class Point_ {
//     BV_IDL_MEMBER(float, x);
//     BV_IDL_MEMBER(float, y);
//
//    public:
//     static constexpr auto members() { return std::tuple(&Point_::x_, &Point_::y_); }
//   };
//
// members() is the one description that serialisation works from: its order is the wire order, and
// a member's position is its id.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

// Declares the private field `name_` with a getter, a mutable getter and a setter, all `name`.
#define BV_IDL_MEMBER(Type, name)                                               \
 public:                                                                        \
  ::brelvok::dds::core::cdr::passed<Type> name() const { return name##_; }      \
  Type& name() { return name##_; }                                              \
  void name(::brelvok::dds::core::cdr::passed<Type> value) { name##_ = value; } \
                                                                                \
 private:                                                                       \
  Type name##_ {}

namespace brelvok::dds::core::cdr {

template <typename T>
using passed = std::conditional_t<std::is_arithmetic_v<T>, T, const T&>;

template <typename T, typename = void>
inline constexpr bool is_structure = false;
template <typename T>
inline constexpr bool is_structure<T, std::void_t<decltype(T::members())>> = true;

// The type of the member that a pointer to member names.
template <typename Pointer>
struct member_of;
template <typename Member, typename Structure>
struct member_of<Member Structure::*> {
  using type = Member;
};

// Calls visit(member id, pointer to member) for each member of T, in order.
template <typename T, typename Visitor>
constexpr void for_each_member(Visitor visit) {
  uint32_t id = 0;
  std::apply([&](auto... pointers) { (visit(id++, pointers), ...); }, T::members());
}

// Whether T holds nothing but primitives, so that all its values have one serialised size.
template <typename T>
constexpr bool is_self_contained() {
  if constexpr (is_structure<T>) {
    bool all = true;
    for_each_member<T>([&](uint32_t, auto pointer) {
      all = all && is_self_contained<typename member_of<decltype(pointer)>::type>();
    });
    return all;
  } else {
    return std::is_arithmetic_v<T>;
  }
}

enum class extensibility { FINAL, APPENDABLE, MUTABLE };

constexpr uint32_t kNoBitBound = 0;

template <typename T>
constexpr uint32_t get_bit_bound() {
  return std::is_arithmetic_v<T> ? 8 * sizeof(T) : kNoBitBound;
}

// One entry of a property table: a structure (depth 0) or one of its members.
struct entity_properties {
  uint32_t depth = 0;
  uint32_t member_id = 0;
  bool is_optional = false;
  uint32_t bit_bound = kNoBitBound;
  extensibility kind = extensibility::FINAL;
  bool must_understand = false;
  // How many of the entries that follow lie inside this one.
  size_t nested_entries = 0;
  bool is_last_member = false;
};

namespace detail {

template <typename T>
constexpr size_t count_entries() {
  size_t count = 1;
  if constexpr (is_structure<T>) {
    for_each_member<T>([&](uint32_t, auto pointer) {
      count += count_entries<typename member_of<decltype(pointer)>::type>();
    });
  }
  return count;
}

// Fills `entry` and the entries of all that a T holds.
template <typename T>
constexpr void fill_entries(entity_properties* entry, uint32_t depth, uint32_t member_id) {
  entry->depth = depth;
  entry->member_id = member_id;
  entry->bit_bound = get_bit_bound<T>();
  entry->must_understand = depth == 0;
  entry->nested_entries = count_entries<T>() - 1;
  if constexpr (is_structure<T>) {
    entity_properties* member = entry + 1;
    for_each_member<T>([&](uint32_t id, auto pointer) {
      fill_entries<typename member_of<decltype(pointer)>::type>(member, depth + 1, id);
      member->is_last_member = id + 1 == std::tuple_size_v<decltype(T::members())>;
      member += 1 + member->nested_entries;
    });
  }
}

template <typename T>
constexpr auto make_table() {
  std::array<entity_properties, count_entries<T>()> table{};
  fill_entries<T>(table.data(), 0, 0);
  return table;
}

}  // namespace detail

// The property table of structure T: its own entry, then each member's, a structure member being
// followed at once by its contents. No member is optional, so a walk has nothing to mark in it, and
// one constant table serves all threads, also while the process exits.
template <typename T>
const auto& get_type_props() {
  static constexpr auto kTable = detail::make_table<T>();
  return kTable;
}

}  // namespace brelvok::dds::core::cdr
