// Saving a text file atomically: a failure at any step leaves the old file byte for
// byte, says which file and why, and leaves no new file behind; reading back tells a
// missing file from one that cannot be read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "toolkit/core/TextFile.h"

namespace tk::test {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  TextFileTest() {
    char Template[] = "/tmp/text-file-test-XXXXXX";
    Dir = ::mkdtemp(Template);
    Path = Dir + "/config/runtime-layout/Form1.layout";
  }
  ~TextFileTest() override {
    FileCalls() = DefaultFileCalls();
    fs::remove_all(Dir);
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> Out;
    for (const auto& E : fs::directory_iterator(fs::path(Path).parent_path())) Out.push_back(E.path().filename());
    return Out;
  }

  std::string Dir;
  std::string Path;
};

TEST_F(TextFileTest, SavesForTheUserAloneAndReadsBack) {
  EXPECT_EQ(LoadTextFile(Path), std::nullopt);
  const std::string Text("first\n\0binary\xFF", 14);
  SaveTextFile(Path, Text);
  EXPECT_EQ(LoadTextFile(Path), Text);
  struct stat S {};
  ASSERT_EQ(::stat(Path.c_str(), &S), 0);
  EXPECT_EQ(S.st_mode & 0777, 0600u);
  for (const std::string& Folder : {Dir + "/config", Dir + "/config/runtime-layout"}) {
    ASSERT_EQ(::stat(Folder.c_str(), &S), 0);
    EXPECT_EQ(S.st_mode & 0777, 0700u) << Folder;
  }
  SaveTextFile(Path, "second");
  EXPECT_EQ(LoadTextFile(Path), "second");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Form1.layout"});
  SaveTextFile(Path, "");
  EXPECT_EQ(LoadTextFile(Path), "");
}

// The step to fail: the Nth call (from 1) of one kind fails with Error.
struct TInjected {
  const char* Step;
  int Which;  // 0 open, 1 write, 2 fsync, 3 close, 4 rename, 5 mkdir
  int Nth;
  int Error;
  const char* Reason;  // part of the message
  bool OldKept = true;
};

int Remaining = 0;
int FailWith = 0;
bool Due() {
  if (--Remaining != 0) return false;
  errno = FailWith;
  return true;
}

TEST_F(TextFileTest, AFailureAtEachStepLeavesTheOldFileWhole) {
  const std::vector<TInjected> Cases = {
      {"create a folder", 5, 1, EACCES, "cannot create the folder"},
      {"create the new file", 0, 1, EACCES, "cannot create a new file beside it: Permission denied"},
      {"write (disk full)", 1, 1, ENOSPC, "cannot write: No space left on device"},
      {"write after a first part", 1, 2, EIO, "cannot write: Input/output error"},
      {"flush the file", 2, 1, EIO, "cannot flush to the disk"},
      {"close", 3, 1, EIO, "cannot close"},
      {"rename over the old one", 4, 1, EXDEV, "cannot replace the old file"},
      {"open the folder", 0, 2, EMFILE, "saved, but cannot open its folder", false},
      {"flush the folder", 2, 2, EIO, "saved, but cannot flush its folder", false},
  };
  const std::string Old(100000, 'o');
  const std::string New(300000, 'n');
  for (const TInjected& C : Cases) {
    SCOPED_TRACE(C.Step);
    FileCalls() = DefaultFileCalls();
    SaveTextFile(Path, Old);
    Remaining = C.Nth;
    FailWith = C.Error;
    TFileCalls& F = FileCalls();
    switch (C.Which) {
      case 0: F.Open = [](const char* P, int Fl, mode_t M) { return Due() ? -1 : DefaultFileCalls().Open(P, Fl, M); }; break;
      // Writes go in parts, so that the second call has something before it.
      case 1: F.Write = [](int Fd, const void* D, std::size_t N) -> ssize_t {
          return Due() ? -1 : DefaultFileCalls().Write(Fd, D, std::min<std::size_t>(N, 4096));
        }; break;
      case 2: F.Fsync = [](int Fd) { return Due() ? -1 : DefaultFileCalls().Fsync(Fd); }; break;
      case 3: F.Close = [](int Fd) {
          const bool Fail = Due();
          DefaultFileCalls().Close(Fd);
          return Fail ? -1 : 0;
        }; break;
      case 4: F.Rename = [](const char* A, const char* B) { return Due() ? -1 : DefaultFileCalls().Rename(A, B); }; break;
      case 5: F.Mkdir = [](const char*, mode_t) { errno = FailWith; return -1; }; break;
    }
    if (C.Which == 5) fs::remove_all(Dir + "/config");
    try {
      SaveTextFile(Path, New);
      ADD_FAILURE() << "reported success";
    } catch (const EFileError& E) {
      EXPECT_EQ(E.Path(), Path);
      EXPECT_NE(E.Reason().find(C.Reason), std::string::npos) << E.what();
      EXPECT_NE(std::string(E.what()).find(Path), std::string::npos);
      EXPECT_EQ(E.Replaced(), !C.OldKept);
    }
    FileCalls() = DefaultFileCalls();
    if (C.Which == 5) {
      EXPECT_FALSE(fs::exists(Dir + "/config"));
      continue;
    }
    EXPECT_EQ(LoadTextFile(Path), C.OldKept ? Old : New);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Form1.layout"});
  }
}

// Whole files up to the limit come back byte for byte, whatever their size against the
// reads' sizes; one byte more is refused, at every size around the limit.
TEST_F(TextFileTest, FilesUpToTheLimitReadWholeAndLargerOnesAreRefused) {
  const struct {
    std::size_t Size, Limit;
    bool Fits;
  } Cases[] = {
      {0, 0, true},          {1, 0, false},       {5, 5, true},         {6, 5, false},
      {4095, 4096, true},    {4096, 4096, true},  {4097, 4096, false},  {70000, 70000, true},
      {70001, 70000, false}, {200000, std::size_t{64} << 20, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Size << " bytes, limit " << C.Limit);
    std::string Text(C.Size, '\0');
    for (std::size_t I = 0; I < C.Size; ++I) Text[I] = static_cast<char>('a' + I * 7 % 26);
    SaveTextFile(Path, Text);
    if (C.Fits) {
      EXPECT_EQ(LoadTextFile(Path, C.Limit), Text);
    } else {
      EXPECT_THROW(LoadTextFile(Path, C.Limit), EFileError);
    }
  }
}

TEST_F(TextFileTest, APathThroughAFileAndAFolderInTheWayFailWithTheirReason) {
  std::ofstream(Dir + "/plain") << "x";
  try {
    SaveTextFile(Dir + "/plain/sub/Form1.layout", "text");
    ADD_FAILURE() << "reported success";
  } catch (const EFileError& E) {
    EXPECT_NE(E.Reason().find("Not a directory"), std::string::npos) << E.what();
  }
  EXPECT_EQ(LoadTextFile(Dir + "/plain"), "x");
  // A folder where the file should be: the rename cannot replace it.
  fs::create_directories(Path);
  EXPECT_THROW(SaveTextFile(Path, "text"), EFileError);
  EXPECT_TRUE(fs::is_directory(Path));
  EXPECT_THROW(LoadTextFile(Path), EFileError);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Form1.layout"});
}

TEST_F(TextFileTest, ReadingTellsAMissingFileFromOneThatCannotBeRead) {
  EXPECT_EQ(LoadTextFile(Dir + "/none"), std::nullopt);
  SaveTextFile(Path, std::string(5000, 'x'));
  EXPECT_THROW(LoadTextFile(Path, 4999), EFileError);
  FileCalls().Open = [](const char*, int, mode_t) {
    errno = EACCES;
    return -1;
  };
  try {
    (void)LoadTextFile(Path);
    ADD_FAILURE() << "read";
  } catch (const EFileError& E) {
    EXPECT_NE(E.Reason().find("Permission denied"), std::string::npos) << E.what();
  }
  FileCalls() = DefaultFileCalls();
  RenameFile(Path, Path + ".bad");
  EXPECT_EQ(LoadTextFile(Path), std::nullopt);
  EXPECT_EQ(LoadTextFile(Path + ".bad"), std::string(5000, 'x'));
}

// A FIFO at the path held the reader in open() until some writer came, which hung the
// program's start; what is not a regular file is refused at once. Should the read
// block all the same, the test opens the FIFO's other end itself so as to fail
// rather than hang.
TEST_F(TextFileTest, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  const std::string Fifo = Dir + "/fifo.layout";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  for (const std::string& P : {Fifo, std::string("/dev/null"), Dir}) {
    SCOPED_TRACE(P);
    auto Read = std::async(std::launch::async, [&] {
      try {
        (void)LoadTextFile(P);
      } catch (const EFileError& E) {
        return E.Reason();
      }
      return std::string("read");
    });
    if (Read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the read blocks";
      ::close(::open(Fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(Read.get(), "not a regular file");
  }
}

// A cache is saved as a text file is, less the flushes to the disk (a program should
// not wait on the disk for a cache as it ends), and every failure is an answer, never
// an exception: the program goes on without its cache.
TEST_F(TextFileTest, ACacheFileIsSavedWithoutFlushingAndItsFailuresAreAnswers) {
  static int Flushes = 0;
  Flushes = 0;
  FileCalls().Fsync = [](int Fd) {
    ++Flushes;
    return DefaultFileCalls().Fsync(Fd);
  };
  ASSERT_TRUE(SaveCacheFile(Path, "remembered"));
  EXPECT_EQ(Flushes, 0);
  EXPECT_EQ(LoadCacheFile(Path, 100), "remembered");
  struct stat S {};
  ASSERT_EQ(::stat((Dir + "/config/runtime-layout").c_str(), &S), 0);
  EXPECT_EQ(S.st_mode & 0777, 0700u);

  FileCalls().Rename = [](const char*, const char*) {
    errno = EXDEV;
    return -1;
  };
  EXPECT_FALSE(SaveCacheFile(Path, "newer"));
  FileCalls() = DefaultFileCalls();
  EXPECT_EQ(LoadCacheFile(Path, 100), "remembered");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Form1.layout"});
  EXPECT_FALSE(SaveCacheFile("", "x"));

  const std::string Fifo = Dir + "/fifo";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  for (const std::string& P : {Dir + "/missing", Fifo, Dir, Path}) {
    SCOPED_TRACE(P);
    // Path holds ten bytes: over a limit of nine.
    EXPECT_EQ(LoadCacheFile(P, 9), std::nullopt);
  }
}

}  // namespace
}  // namespace tk::test
