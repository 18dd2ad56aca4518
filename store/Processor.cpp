/*
 * Asks the processor about AVX-512BW once and keeps the answer.
 */
#include "store/Processor_p.h"

namespace kardovia {

namespace {
bool askProcessor() noexcept
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Needed in case a static initialiser asks before the runtime's constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") != 0;
#else
    return false;
#endif
}
} // namespace

bool processorHasAvx512() noexcept
{
    static const bool has = askProcessor();
    return has;
}

} // namespace kardovia
