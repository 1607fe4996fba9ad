// The POSIX build's programs are ELF files of the machine it was built for, and scripts that
// name an interpreter the kernel can execute.
#include "win32/program_formats.h"

#include <sys/stat.h>
#include <unistd.h>

namespace win32 {
namespace {

// The e_machine of the build's own programs.
#if defined(__x86_64__)
constexpr std::uint16_t kMachine = 62;  // EM_X86_64
#elif defined(__i386__)
constexpr std::uint16_t kMachine = 3;  // EM_386
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = 183;  // EM_AARCH64
#elif defined(__arm__)
constexpr std::uint16_t kMachine = 40;  // EM_ARM
#elif defined(__riscv)
constexpr std::uint16_t kMachine = 243;  // EM_RISCV
#elif defined(__powerpc64__)
constexpr std::uint16_t kMachine = 21;  // EM_PPC64
#elif defined(__s390x__)
constexpr std::uint16_t kMachine = 22;  // EM_S390
#else
#error "the ELF machine of this build is not known"
#endif

constexpr ElfMachine kOwnMachine{sizeof(void*) == 8 ? 2 : 1,
                                 __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 2 : 1, kMachine};

bool isExecutableFile(const char* path) {
    struct stat status{};
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode) && ::access(path, X_OK) == 0;
}

}  // namespace

ProgramFormats programFormats() { return ProgramFormats{false, false, true, kOwnMachine, true, isExecutableFile}; }

}  // namespace win32
