#pragma once

#include <kardovia/AutomationObject.h>
#include <kardovia/Variant.h>

#include <cstddef>
#include <memory>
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
            std::uninitialized_value_construct_n(data_, count);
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
