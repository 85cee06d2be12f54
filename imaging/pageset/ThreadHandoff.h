#pragma once
// Work handed from one thread to another through Qt (the loaders' pool, a
// queued call) is ordered by Qt's own mutexes, which wait on futexes that
// ThreadSanitizer does not see. `Handed` marks the hand-over itself: the
// functor is released where it is built and acquired where it runs or is
// dropped, so a TSan build checks our code and not Qt's queue. Outside a TSan
// build all of this compiles to nothing.
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define LEDRANO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LEDRANO_TSAN 1
#endif
#endif

#ifdef LEDRANO_TSAN
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace handoff {
// Everything this thread did so far happens before a later Acquire of `at`.
inline void Release(const void* at) {
#ifdef LEDRANO_TSAN
  __tsan_release(const_cast<void*>(at));
#else
  (void)at;
#endif
}
inline void Acquire(const void* at) {
#ifdef LEDRANO_TSAN
  __tsan_acquire(const_cast<void*>(at));
#else
  (void)at;
#endif
}

// A functor that crosses threads: each copy releases itself at its own
// address once built, and acquires before it runs or is destroyed. A run
// releases again, for the thread that posted it and may free it.
template <class F>
class Handed {
 public:
  explicit Handed(F f) : f_(std::move(f)) { Release(this); }
  Handed(Handed&& o) : f_((Acquire(&o), std::move(o.f_))) { Release(this); }
  Handed(const Handed& o) : f_((Acquire(&o), o.f_)) { Release(this); }
  Handed& operator=(const Handed&) = delete;
  ~Handed() { Acquire(this); }
  decltype(auto) operator()() {
    Acquire(this);
    struct Back {
      const void* at;
      ~Back() { Release(at); }
    } back{this};
    return f_();
  }

 private:
  F f_;
};

template <class F>
Handed<std::decay_t<F>> Hand(F&& f) {
  return Handed<std::decay_t<F>>(std::forward<F>(f));
}
}  // namespace handoff
