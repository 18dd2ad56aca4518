#pragma once

#include <kardovia/AutomationObject.h>
#include <kardovia/Variant.h>

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace kardovia::script {

// What a member use answers the script with: the call's result, or, for a method that writes
// back into an argument, that argument (MoveTo(40) is the position it moved to).
[[nodiscard]] const Variant& answerOf(DispId id, InvokeKind kind, const InvokeResult& result,
                                      std::span<const Variant> values);

// The arguments of one call: on the stack for as many as members usually take, made only as
// many as the script gave.
class Arguments {
  public:
    explicit Arguments(std::size_t count) : count_(count)
    {
        if (count > kInPlace) {
            spilled_.resize(count);
            data_ = spilled_.data();
        } else {
            data_ = reinterpret_cast<Variant*>(inPlace_);
            // Each in-place argument made in a loop bounded by the storage itself: through
            // std::uninitialized_value_construct_n, GCC's optimizer believes the storage
            // may be overrun, as it loses count <= kInPlace on the way in.
            for (std::size_t i = 0; i < kInPlace && i < count; ++i) {
                ::new (static_cast<void*>(inPlace_ + i * sizeof(Variant))) Variant();
            }
        }
    }
    ~Arguments()
    {
        if (count_ <= kInPlace) {
            std::destroy_n(data_, count_);
        }
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    [[nodiscard]] std::span<Variant> span() const noexcept { return {data_, count_}; }

    static constexpr std::size_t kInPlace = 12;

  private:
    std::size_t count_;
    Variant* data_ = nullptr;
    alignas(Variant) std::byte inPlace_[kInPlace * sizeof(Variant)];
    std::vector<Variant> spilled_;
};

} // namespace kardovia::script
