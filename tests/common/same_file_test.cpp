#include "common/same_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace seis {
namespace {

// A scratch folder, the current folder while the test runs.
struct Scratch {
    std::string dir;
    std::filesystem::path old = std::filesystem::current_path();
    Scratch() {
        char t[] = "/tmp/same-file-XXXXXX";
        dir = ::mkdtemp(t);
        std::filesystem::current_path(dir);
        std::filesystem::create_directory("sub");
    }
    ~Scratch() {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

void put(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
}

// Each spelling of x against x, both when x exists and (but for the hard
// link, which needs the file) when it is still to be made.
TEST(SameFile, EverySpellingOfOneFile) {
    Scratch s;
    ASSERT_EQ(::symlink("x", "link"), 0);  // dangling until x is made
    ASSERT_EQ(::symlink("sub/../x", "sub/../link2"), 0);
    const std::string spellings[] = {"x", "./x", "sub/../x", s.dir + "/x", "link", "link2"};
    for (const auto& a : spellings) {
        EXPECT_TRUE(same_file("x", a)) << a << " before x exists";
        EXPECT_TRUE(same_file(a, "./x")) << a << " before x exists";
    }
    put("x");
    ASSERT_EQ(::link("x", "sub/hard"), 0);
    for (const auto& a : spellings) EXPECT_TRUE(same_file(a, "sub/hard")) << a;
    EXPECT_TRUE(same_file("x", "sub/hard"));
}

TEST(SameFile, OtherFilesAreOther) {
    Scratch s;
    put("x");
    put("y");
    ASSERT_EQ(::symlink("y", "link"), 0);
    EXPECT_FALSE(same_file("x", "y"));
    EXPECT_FALSE(same_file("x", "link"));
    EXPECT_FALSE(same_file("x", "sub/x"));       // the same last name in another folder
    EXPECT_FALSE(same_file("new", "sub/new"));   // two new files in two folders
    EXPECT_FALSE(same_file("x", "new"));         // a file and a new name
    EXPECT_FALSE(same_file("x", "nofolder/x"));  // a folder that does not exist
    EXPECT_FALSE(same_file("sub", "sub/../x"));  // a folder and a file in it
}

TEST(SameFile, RunFileSetNamesBothFiles) {
    Scratch s;
    put("in.dat");
    RunFileSet a;
    a.input("the input", "in.dat");
    a.output("the output", "out.dat");
    a.output("the cards", "sub/../in.dat");
    EXPECT_EQ(a.clash(), "the cards sub/../in.dat is the input in.dat");

    RunFileSet b;
    b.input("the input", "in.dat");
    b.output("the output", "out.dat");  // not yet made
    b.output("the cards", "./out.dat");
    EXPECT_EQ(b.clash(), "the cards ./out.dat is the output out.dat");

    RunFileSet c;
    c.input("the input", "in.dat");
    c.output("the output", "out.dat");
    c.output("the cards", "cards.dck");
    EXPECT_EQ(c.clash(), "");
}

TEST(SameFile, ProtectedOutputs) {
    Scratch s;
    put("mine");
    EXPECT_EQ(protected_output("mine", false), "");
    EXPECT_EQ(protected_output("new", false), "");
    ASSERT_EQ(::chmod("mine", 0444), 0);
    EXPECT_EQ(protected_output("mine", false), "mine is write-protected");
    EXPECT_EQ(protected_output("mine", true), "");
    ASSERT_EQ(::chmod("mine", 0244), 0);  // the owner's bit is the one that counts
    EXPECT_EQ(protected_output("mine", false), "");
    ASSERT_EQ(::chmod("mine", 0466), 0);
    EXPECT_EQ(protected_output("mine", false), "mine is write-protected");
    put("theirs");
    if (::chown("theirs", ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    EXPECT_EQ(protected_output("theirs", false), "theirs belongs to another user");
    EXPECT_EQ(protected_output("theirs", true), "");
}

}  // namespace
}  // namespace seis
