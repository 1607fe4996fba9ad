// The version resource of the built Windows programs, read back the way Windows shows it
// in a file's properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The folder this test program runs from, which holds the programs under test as well.
std::wstring binFolder() {
    wchar_t self[MAX_PATH];
    // The returned length leaves out the terminating NUL, so the path is built from just the
    // characters of the name.
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    // Keeps the last separator so that a file name can be appended directly: C:\bin\test.exe gives
    // C:\bin\. Without a separator, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Holds a copy of a file's version block. VerQueryValueW returns pointers into that block, so the
// accessors copy the values out instead of passing on pointers that would end with this object.
class VersionResource {
public:
    explicit VersionResource(const std::wstring& file) {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
        if (size == 0) return;
        data.resize(size);
        // An unreadable block is emptied, so found() is false for this failure as well as for a
        // file without a resource.
        if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) data.clear();
    }

    bool found() const { return !data.empty(); }

    VS_FIXEDFILEINFO fixed() const {
        void* value = nullptr;
        UINT length = 0;
        // A lone backslash asks for the root block. When it is missing or too short the result is
        // all zeros, which then fails the signature check in the test.
        if (!VerQueryValueW(data.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return {};
        return *static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    // One string of the U.S. English, Unicode table; "<missing>" when there is none.
    std::wstring text(const wchar_t* name) const {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data.data(), key.c_str(), &value, &length)) return L"<missing>";
        // For strings the length counts characters with the terminating NUL, which is cut off. The
        // test for 0 keeps the unsigned subtraction from wrapping.
        return std::wstring(static_cast<const wchar_t*>(value), length > 0 ? length - 1 : 0);
    }

private:
    mutable std::vector<unsigned char> data;
};

// Turns each byte into one wide character, which is right for ASCII only.
std::wstring widen(const char* ascii) { return std::wstring(ascii, ascii + strlen(ascii)); }

struct Program {
    const wchar_t* name;
    const wchar_t* description;
};

class VersionInfo : public testing::TestWithParam<Program> {};

TEST_P(VersionInfo, NamesTheProgramAndItsBuild) {
    const Program& program = GetParam();
    const VersionResource resource(binFolder() + program.name + L".exe");
    // Stops the test here, because the queries below need a loaded block.
    ASSERT_TRUE(resource.found()) << "no version resource, error " << GetLastError();

    const VS_FIXEDFILEINFO fixed = resource.fixed();
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, hence minor before major: version 2.5 becomes 0x00020005.
    const DWORD high = MAKELONG(VELTRANE_VERSION_MINOR, VELTRANE_VERSION_MAJOR);
    const DWORD low = MAKELONG(VELTRANE_VERSION_LOW, VELTRANE_VERSION_HIGH);
    EXPECT_EQ(fixed.dwFileVersionMS, high);
    EXPECT_EQ(fixed.dwFileVersionLS, low);
    EXPECT_EQ(fixed.dwProductVersionMS, high);
    EXPECT_EQ(fixed.dwProductVersionLS, low);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(resource.text(L"CompanyName"), L"Veltrane");
    EXPECT_EQ(resource.text(L"ProductName"), L"Veltrane NativeUpdater");
    EXPECT_EQ(resource.text(L"FileDescription"), program.description);
    EXPECT_EQ(resource.text(L"FileVersion"), widen(VELTRANE_FILE_VERSION));
    EXPECT_EQ(resource.text(L"ProductVersion"), widen(VELTRANE_FILE_VERSION));
    EXPECT_EQ(resource.text(L"InternalName"), program.name);
    EXPECT_EQ(resource.text(L"OriginalFilename"), std::wstring(program.name) + L".exe");
    EXPECT_EQ(resource.text(L"LegalCopyright"), L"Copyright (C) Veltrane. All rights reserved.");
}

// Runs the test once for each program. Both executables must lie beside the test program, and
// their names are given without .exe because InternalName is compared with the bare name.
INSTANTIATE_TEST_SUITE_P(
    Programs, VersionInfo,
    testing::Values(Program{L"NativeUpdater", L"Native updater for Veltrane applications."},
                    Program{L"sealed-log", L"Key and log tool for sealed Veltrane log data."}));

}  // namespace
