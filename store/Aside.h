#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace kardovia {

// Work done on threads of its own, all joined when this goes. Where no thread is to be had,
// the work is done on the calling thread instead, so that nothing fails for the want of one.
class Aside {
  public:
    explicit Aside(std::size_t most) { threads_.reserve(most); }

    template <class Work> void run(const Work& work)
    {
        try {
            threads_.emplace_back(work);
            return;
        } catch (const std::system_error&) {
        }
        work();
    }

  private:
    std::vector<std::jthread> threads_;
};

} // namespace kardovia
