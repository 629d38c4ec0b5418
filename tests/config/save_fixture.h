// Shared pieces of the saved-game tests: a private per-user directory and
// records built byte by byte, independently of the code under test.
#pragma once

#include "config/save.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace save_test {

// A record of n zero bytes with fields written at their offsets, little-endian.
struct record_bytes {
    std::string b;
    explicit record_bytes(std::size_t n) : b(n, '\0') {}
    record_bytes& i32(std::size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
        return *this;
    }
    record_bytes& f64_bits(std::size_t at, uint64_t bits)
    {
        for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(bits >> (8 * i));
        return *this;
    }
    record_bytes& text(std::size_t at, std::string_view t)
    {
        std::memcpy(&b[at], t.data(), t.size());
        return *this;
    }
    operator std::string() const { return b; }
};

constexpr uint64_t k_bits_61_25 = 0x404EA00000000000ull;  // 61.25 s

// The records of player "bob": Zib at hard, "Canadian Cup" of "Herring Run" completed at
// normal, and 61.25 s, 17 herring, 4321 points on "Frozen Lake".
inline std::string bob_info() { return record_bytes(512).i32(0, 2).text(4, "Zib").i32(44, 2); }
inline std::string bob_cup()
{
    return record_bytes(512).i32(0, 0).text(4, "Herring Run").text(44, "Canadian Cup").i32(124, 1);
}
inline std::string bob_result()
{
    return record_bytes(512).i32(0, 1).text(84, "Frozen Lake").f64_bits(128, k_bits_61_25).i32(136, 17).i32(140, 4321);
}
inline std::string bob_file() { return "fish" + bob_info() + bob_cup() + bob_result(); }

inline std::string ski_high_score()
{
    return record_bytes(508)
        .i32(0, 0)
        .text(4, "Herring Run")
        .text(44, "Canadian Cup")
        .text(84, "Frozen Lake")
        .i32(124, 2)
        .f64_bits(128, k_bits_61_25)
        .i32(136, 17)
        .i32(140, 4321)
        .text(144, "ski");
}

// Every test gets an empty per-user directory and empty tables.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZELVARO_HOME", home_.path().c_str(), 1);
        std::filesystem::create_directories(dir());
        clear_saved_games();
    }
    void TearDown() override
    {
        clear_saved_games();
        unsetenv("ZELVARO_HOME");
    }

    std::string dir() const { return home_.path() + "/.zelvaro-v1"; }
    std::string path(const std::string& name) const { return dir() + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const
    {
        home_.write_file(".zelvaro-v1/" + name, bytes);
    }
    std::string get(const std::string& name) const { return zv_test::read_file(path(name)); }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

    // Runs f and returns what it printed on standard error.
    template <class F>
    std::string stderr_of(F f)
    {
        ::testing::internal::CaptureStderr();
        f();
        return ::testing::internal::GetCapturedStderr();
    }

    // Writes everything, forgets it, and reads it back as a new start would.
    std::string restart()
    {
        return stderr_of([] {
            write_saved_games();
            write_high_scores();
            clear_saved_games();
            init_saved_games();
            init_high_scores();
        });
    }

    zv_test::TempDir home_;
};

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace save_test
