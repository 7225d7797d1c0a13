#pragma once
// What every fuzz target shares: a check that stops the run with its reason (libFuzzer then
// saves the input), and a scratch file for the inputs that arrive as files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace corvane::fuzz {

[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::corvane::fuzz::Fail(#condition, (detail));                                           \
    } while (0)

// A file in a folder of its own, rewritten for every input and removed at exit.
class ScratchFile {
public:
    explicit ScratchFile(const char* name) {
        char pattern[] = "/tmp/corvane-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr)
            Fail("mkdtemp", "no scratch folder");
        dir_ = dir;
        path_ = dir_ + "/" + name;
    }
    ~ScratchFile() {
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string& Path() const { return path_; }
    const std::string& Dir() const { return dir_; }
    void Write(std::string_view bytes) const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr)
            Fail("fopen", path_);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

private:
    std::string dir_;
    std::string path_;
};

} // namespace corvane::fuzz
