#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace narabio {

// A non-owning reference to something callable, cheap to pass to code that
// is not a template. The callable must outlive the reference. A
// default-constructed reference calls nothing and gives R().
template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
  public:
    template <typename F,
              typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                          std::is_invocable_r_v<R, F&, Args...>>>
    // Not explicit: it stands in for a callable parameter.
    FunctionRef(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(
                  std::forward<Args>(args)...);
          }) {}

    FunctionRef() = default;

    R operator()(Args... args) const {
        if (call_ == nullptr) return R();
        return call_(object_, std::forward<Args>(args)...);
    }

  private:
    void* object_ = nullptr;
    R (*call_)(void*, Args...) = nullptr;
};

}  // namespace narabio
