// A regular file under a final name is only ever made by renaming a complete
// temporary file into place: after the signal cleanup, for a dangling link,
// for a name near the length limit, and where no temporary file can be made.
#include "io/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>

#include "io/temp_files.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// Every entry of a folder with its bytes, or what it is when not a file.
std::map<std::string, std::string> entries(const std::string& dir) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink())
      found[name] = "-> " + fs::read_symlink(e.path()).string();
    else
      found[name] = e.is_regular_file() ? readFile(e.path()) : "<other>";
  }
  return found;
}

}  // namespace

TEST(OutputFiles, AfterTheSignalCleanupNothingIsMadeNorPutInPlace) {
  const struct {
    const char* name;
    bool earlier;   // a file there from an earlier run
    bool dangling;  // the name is a link to a file not made yet
  } cases[] = {
      {"earlier file", true, false},
      {"no file yet", false, false},
      {"dangling link", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("r.out");
    if (c.earlier) writeFile(path, "earlier\n");
    if (c.dangling) {
      ASSERT_EQ(::symlink("target", path.c_str()), 0);
    }
    const auto before = entries(dir.path);
    {
      // Cleaned up while the file was being written: it is never put in place.
      TempFiles temps;
      OutputFile f;
      ASSERT_TRUE(f.open(path, &temps));
      f.write("new\n");
      ASSERT_TRUE(f.flush());
      temps.removeAll();
      EXPECT_FALSE(f.commit());
      EXPECT_EQ(entries(dir.path), before);
      // Once cleaned up, no file is opened, not even under the final name.
      EXPECT_FALSE(f.open(path, &temps));
      EXPECT_EQ(f.errorReason(), "Interrupted system call");
      f.write("new\n");
      EXPECT_FALSE(f.commit());
      EXPECT_EQ(entries(dir.path), before);
      // A device has nothing to replace and is still written.
      ASSERT_TRUE(f.open("/dev/null", &temps));
      f.write("rows\n");
      EXPECT_TRUE(f.commit());
    }
    EXPECT_EQ(entries(dir.path), before);
  }
}

TEST(OutputFiles, ADanglingLinkHasTheFileItNamesMadeBesideIt) {
  TempDir dir;
  fs::create_directories(dir.file("other"));
  fs::create_directories(dir.file("sub"));
  // A chain of links, each read from its own folder.
  ASSERT_EQ(::symlink("other/link2", dir.file("link1").c_str()), 0);
  ASSERT_EQ(::symlink("../sub/target", dir.file("other/link2").c_str()), 0);
  {
    // Dropped unfinished: the file the links name is not made.
    OutputFile f;
    ASSERT_TRUE(f.open(dir.file("link1")));
    f.write("half");
    ASSERT_TRUE(f.flush());
    EXPECT_FALSE(fs::exists(dir.file("sub/target")));
    const auto inSub = entries(dir.file("sub"));
    ASSERT_EQ(inSub.size(), 1u);
    EXPECT_EQ(inSub.begin()->first.rfind(".target.", 0), 0u) << inSub.begin()->first;
  }
  EXPECT_TRUE(entries(dir.file("sub")).empty());
  {
    OutputFile f;
    ASSERT_TRUE(f.open(dir.file("link1")));
    f.write("whole\n");
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(entries(dir.file("sub")), (std::map<std::string, std::string>{{"target", "whole\n"}}));
  EXPECT_EQ(fs::read_symlink(dir.file("link1")), "other/link2");
  EXPECT_EQ(fs::read_symlink(dir.file("other/link2")), "../sub/target");
  // A link into a folder that does not exist: nothing can be made.
  ASSERT_EQ(::symlink("nofolder/target", dir.file("link3").c_str()), 0);
  OutputFile f;
  EXPECT_FALSE(f.open(dir.file("link3")));
  EXPECT_EQ(f.errorReason(), "No such file or directory");
  EXPECT_FALSE(fs::exists(dir.file("nofolder")));
}

TEST(OutputFiles, ANameTooLongForItsTemporaryNameGetsAShortOne) {
  const long nameMax = ::pathconf(TempDir().path.c_str(), _PC_NAME_MAX);
  const size_t longest = nameMax > 0 ? static_cast<size_t>(nameMax) : 255;
  const struct {
    size_t length;
    bool ownName;  // the temporary file's name is made from the file's
  } cases[] = {{longest - 15, true}, {longest - 14, false}, {longest, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TempDir dir;
    const std::string name(c.length, 'n');
    const std::string path = dir.file(name);
    writeFile(path, "earlier\n");
    TempFiles temps;
    OutputFile f;
    ASSERT_TRUE(f.open(path, &temps));
    f.write(std::string(100000, 'x'));
    ASSERT_TRUE(f.flush());
    // The earlier file stays until the new one is complete, hidden beside it.
    auto seen = entries(dir.path);
    EXPECT_EQ(seen[name], "earlier\n");
    seen.erase(name);
    ASSERT_EQ(seen.size(), 1u);
    const std::string temp = seen.begin()->first;
    EXPECT_EQ(temp.rfind(c.ownName ? "." + name + "." : ".peakloom.", 0), 0u) << temp;
    EXPECT_EQ(temp.size() - temp.rfind('.'), 5u) << temp;  // ".part"
    EXPECT_TRUE(f.commit());
    EXPECT_EQ(entries(dir.path),
              (std::map<std::string, std::string>{{name, std::string(100000, 'x')}}));
  }
}

namespace {

// The file folder/r.out from an earlier run, which may be written, but no
// temporary file can be made beside it: it is not opened and stays as it was.
void expectEarlierFileStays(const std::string& folder, const std::string& reason) {
  const std::string path = folder + "/r.out";
  TempFiles temps;
  OutputFile f;
  EXPECT_FALSE(f.open(path, &temps));
  EXPECT_EQ(f.errorReason(), reason);
  f.write("new\n");
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(entries(folder), (std::map<std::string, std::string>{{"r.out", "earlier\n"}}));
}

}  // namespace

TEST(OutputFiles, WhereNoTemporaryFileCanBeMadeTheEarlierFileStays) {
  // The file's full name fits the system's limit, its temporary file's (15
  // characters longer) does not.
  TempDir dir;
  constexpr size_t kFolder = PATH_MAX - 11;
  std::string folder = dir.path;
  while (kFolder - folder.size() > 250) folder += "/" + std::string(200, 'd');
  folder += "/" + std::string(kFolder - folder.size() - 1, 'e');
  fs::create_directories(folder);
  writeFile(folder + "/r.out", "earlier\n");
  ASSERT_EQ(readFile(folder + "/r.out"), "earlier\n");
  expectEarlierFileStays(folder, "File name too long");
}

TEST(OutputFiles, InAFolderWithoutWritePermissionTheEarlierFileStays) {
  if (::geteuid() == 0) GTEST_SKIP() << "as root, permissions do not stop writes";
  TempDir dir;
  writeFile(dir.file("r.out"), "earlier\n");
  ASSERT_EQ(::chmod(dir.path.c_str(), 0555), 0);
  expectEarlierFileStays(dir.path, "Permission denied");
  ::chmod(dir.path.c_str(), 0755);
}
