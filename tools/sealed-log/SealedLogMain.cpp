// sealed-log: makes recipient key pairs, opens sealed logs, seals text.
//
//   sealed-log keygen --secret-key FILE   new key pair: the secret into FILE, which must not
//                                         exist yet (owner-only), the public key to stdout
//   sealed-log open --secret-key FILE [LOG]
//                                         LOG (or stdin) to stdout, every "[DATA]" payload
//                                         replaced by its text or by "[DATA UNREADABLE]"
//   sealed-log seal [--public-key HEX]    stdin sealed as one payload, for the build's
//                                         recipient or the given one
//   sealed-log bench                      sealing throughput
//
// Exit status: 0 done; 1 when a payload could not be opened or sealing failed; 2 when the
// command could not run (usage, files, keys), with a one-line message. The arguments arrive
// as UTF-16, so file names beyond ASCII work on Windows and, on POSIX, go through the drive
// Z: mapping like every other Windows path; the data itself passes as bytes.
#include <cerrno>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <hydrogen.h>

#include "veltrane/common/Utf.h"
#include "filesystem/error_code.h"
#include "logging/SealData.h"
#include "logging/SealSettings.h"
#include "tools/sealed-log/Bench.h"
#include "tools/sealed-log/KeyFile.h"
#include "tools/sealed-log/LogOpener.h"
#include "veltrane/win32/WideMain.h"
#include "win32/files.h"
#include "win32/lowio.h"
#include "win32/runtime.h"

namespace veltrane::sealedlog {
namespace {

constexpr int kExitUnreadable = 1;
constexpr int kExitError = 2;
constexpr int kStandardInput = 0;
constexpr int kStandardOutput = 1;

constexpr char kUsage[] =
    "usage: sealed-log keygen --secret-key FILE\n"
    "       sealed-log open --secret-key FILE [LOG]\n"
    "       sealed-log seal [--public-key HEX]\n"
    "       sealed-log bench\n";

// Ends the command with a one-line message and exit status 2.
struct Failure {
    std::string message;
};

std::string quoted(const std::string& name) { return "'" + name + "'"; }
// The message for errno, read in the Windows runtime's numbering that the win32 calls use.
std::string systemError() { return filesystem::make_portable_error(errno).message(); }

// fileName is UTF-8, as the arguments are kept.
win32::Stream openToRead(const std::string& fileName) {
    return win32::Stream(win32::_wfopen(to_utf16(fileName).c_str(), u"rb"));
}

struct Arguments {
    std::string command;
    std::optional<std::string> secretKey;
    std::optional<std::string> publicKey;
    std::vector<std::string> operands;
};

// Every argument in UTF-8.
Arguments parseArguments(int argc, char16_t** argv) {
    if (argc < 2) throw Failure{"no command given (keygen, open, seal or bench; --help shows the usage)"};
    Arguments arguments;
    arguments.command = to_utf8(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string argument = to_utf8(argv[i]);
        if (argument == "--secret-key" || argument == "--public-key") {
            if (i + 1 == argc) throw Failure{argument + " needs a value"};
            (argument == "--secret-key" ? arguments.secretKey : arguments.publicKey) = to_utf8(argv[++i]);
        } else if (argument.size() > 1 && argument[0] == '-') {
            throw Failure{"unknown option " + argument};
        } else {
            arguments.operands.push_back(argument);
        }
    }
    return arguments;
}

// Reads everything; what names the input in messages.
std::string readAll(std::FILE* in, const std::string& what) {
    std::string content;
    char buffer[65536];
    std::size_t got;
    while ((got = win32::fread(buffer, 1, sizeof buffer, in)) > 0) content.append(buffer, got);
    if (win32::ferror(in)) throw Failure{"cannot read " + what + ": " + systemError()};
    return content;
}

// Calls onLine with each line without its "\n", and whether it had one (only the last line
// can lack it). what names the input in messages.
void forEachLine(std::FILE* in, const std::string& what,
                 const std::function<void(std::string_view line, bool terminated)>& onLine) {
    std::string line;
    char buffer[65536];
    std::size_t got;
    while ((got = win32::fread(buffer, 1, sizeof buffer, in)) > 0) {
        std::string_view chunk(buffer, got);
        std::size_t end;
        while ((end = chunk.find('\n')) != std::string_view::npos) {
            line.append(chunk.substr(0, end));
            onLine(line, true);
            line.clear();
            chunk.remove_prefix(end + 1);
        }
        line.append(chunk);
    }
    if (win32::ferror(in)) throw Failure{"cannot read " + what + ": " + systemError()};
    if (!line.empty()) onLine(line, false);
}

void writeOut(std::string_view bytes) { win32::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void finishOutput() {
    if (win32::fflush(stdout) != 0 || win32::ferror(stdout)) throw Failure{"cannot write the output: " + systemError()};
}

hydro_kx_keypair readSecretKeyFile(const std::string& fileName) {
    const std::string what = "the secret key file " + quoted(fileName);
    const win32::Stream file = openToRead(fileName);
    if (!file.valid()) throw Failure{"cannot read " + what + ": " + systemError()};
    std::string error;
    const std::optional<hydro_kx_keypair> keyPair = parseSecretKeyFile(readAll(file.get(), what), error);
    if (!keyPair) throw Failure{quoted(fileName) + " is " + error};
    return *keyPair;
}

// Creates fileName, which must not exist, readable and writable by its owner alone.
void writeNewSecretFile(const std::string& fileName, const std::string& content) {
    const std::u16string name = to_utf16(fileName);
    win32::Descriptor file(win32::_wopen(name.c_str(),
                                         win32::_O_WRONLY | win32::_O_CREAT | win32::_O_EXCL | win32::_O_BINARY,
                                         win32::_S_IREAD | win32::_S_IWRITE));
    if (!file.valid()) {
        if (errno == EEXIST) throw Failure{quoted(fileName) + " already exists; it is left as it is"};
        throw Failure{"cannot create " + quoted(fileName) + ": " + systemError()};
    }
    const bool written = win32::_write(file.get(), content.data(), static_cast<unsigned>(content.size())) ==
                         static_cast<int>(content.size());
    std::string error = written ? std::string() : systemError();
    // Closed before it is deleted: Windows keeps an open file.
    if (win32::_close(file.release()) != 0 && error.empty()) error = systemError();
    if (!error.empty()) {
        win32::DeleteFileW(name.c_str());
        throw Failure{"cannot write the secret key to " + quoted(fileName) + ": " + error};
    }
}

int keygen(const std::string& secretKeyFile) {
    hydro_kx_keypair keyPair;
    hydro_kx_keygen(&keyPair);
    writeNewSecretFile(secretKeyFile, secretKeyFileText(keyPair));
    writeOut(publicKeyText(keyPair) + "\n");
    finishOutput();
    return 0;
}

int openLog(const std::string& secretKeyFile, const std::optional<std::string>& logFile) {
    LogOpener opener(readSecretKeyFile(secretKeyFile), logging::sealContext);
    win32::Stream log;
    std::string what = "standard input";
    if (logFile) {
        what = "the log " + quoted(*logFile);
        log = openToRead(*logFile);
        if (!log.valid()) throw Failure{"cannot read " + what + ": " + systemError()};
    }

    long lineNumber = 0;
    long unreadable = 0;
    forEachLine(log.valid() ? log.get() : stdin, what, [&](std::string_view line, bool terminated) {
        ++lineNumber;
        const LogOpener::Line opened = opener.openLine(line);
        if (opened.status == LogOpener::Status::malformed || opened.status == LogOpener::Status::notAuthentic) {
            ++unreadable;
            std::fprintf(stderr, "sealed-log: line %ld: %s\n", lineNumber,
                         opened.status == LogOpener::Status::malformed
                             ? "malformed sealed data"
                             : "sealed data that does not open with this key and context");
        }
        writeOut(opened.text);
        if (terminated) writeOut("\n");
    });
    finishOutput();
    return unreadable > 0 ? kExitUnreadable : 0;
}

int seal(const std::optional<std::string>& publicKey) {
    const std::string key = publicKey ? *publicKey : std::string(logging::recipientPublicKey);
    if (!isPublicKeyText(key)) throw Failure{"the public key must be 64 hexadecimal digits"};
    const std::string text = readAll(stdin, "standard input");
    logging::DataSealer sealer(key, logging::sealContext);
    const std::string payload = sealer.seal(text);
    writeOut(payload + "\n");
    finishOutput();
    if (payload == logging::kDataSaveFailedPayload) {
        std::fprintf(stderr, "sealed-log: sealing failed: the key exchange with this public key failed\n");
        return kExitUnreadable;
    }
    return 0;
}

int run(int argc, char16_t** argv) {
    const Arguments arguments = parseArguments(argc, argv);
    const std::string& command = arguments.command;
    if (command == "--help" || command == "-h") {
        writeOut(kUsage);
        finishOutput();
        return 0;
    }
    const bool takesSecretKey = command == "keygen" || command == "open";
    if (!takesSecretKey && command != "seal" && command != "bench") throw Failure{"unknown command " + quoted(command)};
    if (takesSecretKey && !arguments.secretKey) throw Failure{command + " needs --secret-key FILE"};
    if (!takesSecretKey && arguments.secretKey) throw Failure{command + " takes no --secret-key"};
    if (command != "seal" && arguments.publicKey) throw Failure{command + " takes no --public-key"};
    const std::size_t operandsAllowed = command == "open" ? 1 : 0;
    if (arguments.operands.size() > operandsAllowed) throw Failure{"unexpected argument " + quoted(arguments.operands.back())};

    if (command == "keygen") return keygen(*arguments.secretKey);
    if (command == "open") {
        const std::optional<std::string> logFile =
            arguments.operands.empty() ? std::nullopt : std::optional<std::string>(arguments.operands.front());
        return openLog(*arguments.secretKey, logFile);
    }
    if (command == "seal") return seal(arguments.publicKey);
    runBench(stdout);
    finishOutput();
    return 0;
}

}  // namespace
}  // namespace veltrane::sealedlog

int wideMain(int argc, char16_t** argv) {
    using namespace veltrane::sealedlog;
    // Bytes pass through unchanged: no line-ending translation, no end-of-file character.
    win32::_setmode(kStandardInput, win32::_O_BINARY);
    win32::_setmode(kStandardOutput, win32::_O_BINARY);
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "sealed-log: %s\n", failure.message.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "sealed-log: out of memory\n");
    }
    return kExitError;
}
