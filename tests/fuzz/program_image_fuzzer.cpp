// Fuzzes the checks of a new version: the input is a file's bytes, held in memory, through
// each parser (PE, ELF, script) and through checkImage with every format. Each check must
//  - read only within the file, in pieces of at most a few hundred bytes, and never find
//    bytes in memory unreadable;
//  - take the file with bytes appended as complete when it took it as complete, since data
//    after a program is allowed;
//  - answer Unreadable when its furthest read fails, and as before when reads fail only
//    from where it stopped reading on;
// and checkImage answers Complete exactly when one of the parsers does.
// The seeds are complete programs of each kind, as tests/e2e/programs.py makes them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NativeUpdater/windows/ElfProgram.h"
#include "NativeUpdater/windows/PortableExecutable.h"
#include "NativeUpdater/windows/ProgramImage.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/updater/MemoryImageBytes.h"

namespace {

using veltrane::fuzz::check;
using veltrane::updater::ImageBytes;
using veltrane::updater::ImageCheck;
using veltrane::updater::MemoryImageBytes;

using Parser = ImageCheck (*)(ImageBytes&);

constexpr std::uint64_t kLargestPiece = 256;
constexpr std::uint64_t kAppended = 4096;

ImageCheck checkWithFailuresFrom(std::string_view bytes, Parser parser, std::uint64_t failFrom) {
    MemoryImageBytes image(bytes);
    image.failReadsFrom(failFrom);
    return parser(image);
}

ImageCheck checkEveryWay(std::string_view bytes, Parser parser) {
    MemoryImageBytes image(bytes);
    const ImageCheck result = parser(image);
    check(result != ImageCheck::Unreadable);
    check(image.furthestEnd() <= bytes.size());
    check(image.largestRead() <= kLargestPiece);
    if (result == ImageCheck::Complete) {
        MemoryImageBytes longer(bytes, bytes.size() + kAppended);
        check(parser(longer) == ImageCheck::Complete);
    }
    if (image.furthestEnd() > 0)
        check(checkWithFailuresFrom(bytes, parser, image.furthestEnd() - 1) == ImageCheck::Unreadable);
    check(checkWithFailuresFrom(bytes, parser, image.furthestEnd()) == result);
    return result;
}

ImageCheck checkEveryFormat(ImageBytes& bytes) {
    return veltrane::updater::checkImage(bytes, win32::ProgramFormats{true, true, true});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool complete = false;
    for (const Parser parser : {veltrane::updater::checkPortableExecutable, veltrane::updater::checkElfProgram,
                                veltrane::updater::checkScript})
        complete |= checkEveryWay(bytes, parser) == ImageCheck::Complete;
    check((checkEveryWay(bytes, checkEveryFormat) == ImageCheck::Complete) == complete);
    return 0;
}
