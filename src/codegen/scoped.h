// A value held for as long as a scope lasts. The modes a construct sets
// for what it compiles (jumps kept as written, a lookup that counts no use,
// the temporaries a loop reserves) come back as they were when it ends,
// also when a fatal message unwinds it.
#pragma once

namespace zk::codegen {

template <typename T>
class ScopedValue {
 public:
  // Keeps the value, to give it back at the end whatever the scope does.
  explicit ScopedValue(T& place) : place_(place), saved_(place) {}
  // Sets `value` for the scope.
  ScopedValue(T& place, T value) : place_(place), saved_(place) { place_ = value; }
  ~ScopedValue() { place_ = saved_; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& place_;
  T saved_;
};

}  // namespace zk::codegen
