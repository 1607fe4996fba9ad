// Fuzzes the checks of a new version: the input is a file's bytes, held in memory, through
// each parser (PE with its signature's digest and DER, ELF, script) and through checkImage
// with every format. Each check must
//  - read only within the file, in pieces of at most the digest's buffer, and never find
//    bytes in memory unreadable;
//  - take the file with bytes appended as complete when it took it as complete, since data
//    after a program is allowed;
//  - answer Unreadable when its furthest read fails, and as before when reads fail only
//    from where it stopped reading on;
// and checkImage answers Complete exactly when one of the parsers does.
// The seeds are complete programs of each kind, as tests/e2e/programs.py makes them, signed
// images among them.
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

using Parser = ImageCheck (*)(ImageBytes&, const win32::ProgramFormats&);

// Header pieces are smaller; a signed image's bytes are read a digest buffer at a time.
constexpr std::uint64_t kLargestPiece = 16384;
constexpr std::uint64_t kAppended = 4096;

// Any interpreter whose name begins with '/' exists.
bool anyAbsoluteInterpreter(const char* path) { return path[0] == '/'; }

// Every format, with ELF programs for the machine the input's header names, so that the
// fuzzer gets past the machine's check.
win32::ProgramFormats formatsFor(std::string_view bytes) {
    win32::ElfMachine machine{2, 1, 62};
    if (bytes.size() >= 20) {
        const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
        machine = {header[4], header[5],
                   static_cast<std::uint16_t>(veltrane::updater::unsignedAt(header + 18, 2, header[5] == 2))};
    }
    return win32::ProgramFormats{true, true, true, machine, true, anyAbsoluteInterpreter};
}

ImageCheck checkWithFailuresFrom(std::string_view bytes, Parser parser, std::uint64_t failFrom) {
    MemoryImageBytes image(bytes);
    image.failReadsFrom(failFrom);
    return parser(image, formatsFor(bytes));
}

ImageCheck checkEveryWay(std::string_view bytes, Parser parser) {
    MemoryImageBytes image(bytes);
    const ImageCheck result = parser(image, formatsFor(bytes));
    check(result != ImageCheck::Unreadable);
    check(image.furthestEnd() <= bytes.size());
    check(image.largestRead() <= kLargestPiece);
    if (result == ImageCheck::Complete) {
        MemoryImageBytes longer(bytes, bytes.size() + kAppended);
        check(parser(longer, formatsFor(bytes)) == ImageCheck::Complete);
    }
    if (image.furthestEnd() > 0)
        check(checkWithFailuresFrom(bytes, parser, image.furthestEnd() - 1) == ImageCheck::Unreadable);
    check(checkWithFailuresFrom(bytes, parser, image.furthestEnd()) == result);
    return result;
}

ImageCheck checkElf(ImageBytes& bytes, const win32::ProgramFormats& formats) {
    return veltrane::updater::checkElfProgram(bytes, formats.elfMachine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool complete = false;
    for (const Parser parser : {veltrane::updater::checkPortableExecutable, checkElf, veltrane::updater::checkScript})
        complete |= checkEveryWay(bytes, parser) == ImageCheck::Complete;
    check((checkEveryWay(bytes, veltrane::updater::checkImage) == ImageCheck::Complete) == complete);
    return 0;
}
