#include "toolkit/core/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk {

EFileError::EFileError(std::string APath, std::string AReason, bool AReplaced)
    : Exception(APath + ": " + AReason), FPath(std::move(APath)), FReason(std::move(AReason)), FReplaced(AReplaced) {}

namespace {

const TFileCalls SystemCalls = {
    [](const char* P, int F, mode_t M) { return ::open(P, F, M); },
    [](int Fd, const void* D, std::size_t N) { return ::write(Fd, D, N); },
    [](int Fd, void* D, std::size_t N) { return ::read(Fd, D, N); },
    [](int Fd) { return ::fsync(Fd); },
    [](int Fd) { return ::close(Fd); },
    [](const char* A, const char* B) { return ::rename(A, B); },
    [](const char* P) { return ::unlink(P); },
    [](const char* P, mode_t M) { return ::mkdir(P, M); },
};

TFileCalls Calls = SystemCalls;

[[noreturn]] void Raise(const std::string& Path, const std::string& Step, int Error, bool Replaced = false) {
  throw EFileError(Path, Step + ": " + std::strerror(Error), Replaced);
}

// Creates each missing folder on the way to Path's own folder.
void MakeFolders(const std::string& Path) {
  for (std::size_t At = Path.find('/', 1); At != std::string::npos; At = Path.find('/', At + 1)) {
    const std::string Folder = Path.substr(0, At);
    if (Calls.Mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) Raise(Path, "cannot create the folder " + Folder, errno);
  }
}

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Path.substr(0, Slash);
}

}  // namespace

TFileCalls& FileCalls() { return Calls; }
const TFileCalls& DefaultFileCalls() { return SystemCalls; }

std::string XdgFolder(const char* Variable, const char* Fallback) {
  if (const char* V = std::getenv(Variable); V != nullptr && V[0] == '/') return V;
  if (const char* Home = std::getenv("HOME"); Home != nullptr && Home[0] == '/') return std::string(Home) + Fallback;
  return {};
}

namespace {

// Durable: the file and its folder flushed to the disk, so that the save outlasts a crash.
void Save(const std::string& Path, std::string_view Text, bool Durable) {
  if (Path.empty() || Path.back() == '/') throw EFileError(Path, "not a file name");
  MakeFolders(Path);
  // A name of our own beside the old file: never an existing file, never followed
  // through a link someone left there.
  std::string Temp;
  int Fd = -1;
  for (int Attempt = 0; Fd < 0; ++Attempt) {
    Temp = Path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(Attempt);
    Fd = Calls.Open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0 && (errno != EEXIST || Attempt >= 100)) Raise(Path, "cannot create a new file beside it", errno);
  }
  const auto Abandon = [&](const std::string& Step, int Error, bool Open) {
    if (Open) Calls.Close(Fd);
    Calls.Unlink(Temp.c_str());
    Raise(Path, Step, Error);
  };
  for (std::size_t Done = 0; Done < Text.size();) {
    const ssize_t N = Calls.Write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) Abandon("cannot write", N < 0 ? errno : ENOSPC, true);
    Done += static_cast<std::size_t>(N);
  }
  if (Durable && Calls.Fsync(Fd) != 0) Abandon("cannot flush to the disk", errno, true);
  if (Calls.Close(Fd) != 0) Abandon("cannot close", errno, false);
  if (Calls.Rename(Temp.c_str(), Path.c_str()) != 0) Abandon("cannot replace the old file", errno, false);
  if (!Durable) return;
  const std::string Folder = FolderOf(Path);
  const int Dir = Calls.Open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (Dir < 0) Raise(Path, "saved, but cannot open its folder to flush it", errno, true);
  if (Calls.Fsync(Dir) != 0) {
    const int Error = errno;
    Calls.Close(Dir);
    Raise(Path, "saved, but cannot flush its folder to the disk", Error, true);
  }
  Calls.Close(Dir);
}

}  // namespace

void SaveTextFile(const std::string& Path, std::string_view Text) { Save(Path, Text, true); }

bool SaveCacheFile(const std::string& Path, std::string_view Bytes) {
  try {
    Save(Path, Bytes, false);
    return true;
  } catch (const EFileError&) {
    return false;
  }
}

std::optional<std::string> LoadTextFile(const std::string& Path, std::size_t MaxBytes) {
  // Without blocking: opening a FIFO for reading waits for a writer, so one left at
  // the path would hold the program's start forever. Only a regular file is read.
  const int Fd = Calls.Open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
  if (Fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    Raise(Path, "cannot open", errno);
  }
  struct stat Info {};
  if (::fstat(Fd, &Info) != 0) {
    const int Error = errno;
    Calls.Close(Fd);
    Raise(Path, "cannot read", Error);
  }
  if (!S_ISREG(Info.st_mode)) {
    Calls.Close(Fd);
    throw EFileError(Path, "not a regular file");
  }
  // Read straight into the text, sized by what the file says it holds (one byte more,
  // to see its end in the same call): no buffer on the stack, whose pages would stay
  // resident for the rest of the run.
  std::string Text;
  std::size_t Want = static_cast<std::size_t>(std::max<off_t>(Info.st_size, 0)) + 1;
  for (;;) {
    const std::size_t Had = Text.size();
    // At most one byte past the limit: enough to know the file is larger.
    const std::size_t Room = std::min(std::max<std::size_t>(Want, 4096), MaxBytes + 1 - std::min(Had, MaxBytes));
    Text.resize(Had + Room);
    const ssize_t N = Calls.Read(Fd, Text.data() + Had, Room);
    Text.resize(Had + static_cast<std::size_t>(std::max<ssize_t>(N, 0)));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      const int Error = errno;
      Calls.Close(Fd);
      Raise(Path, "cannot read", Error);
    }
    if (N == 0) break;
    if (Text.size() > MaxBytes) {
      Calls.Close(Fd);
      throw EFileError(Path, "larger than " + std::to_string(MaxBytes) + " bytes");
    }
    Want = Text.size();  // a file that grew while read: grow the room as a vector would
  }
  Calls.Close(Fd);
  // Give back a small file's room, but do not copy a large one for the byte kept to
  // see its end: the copy would double its weight on the heap for a moment.
  if (Text.capacity() - Text.size() >= 1024) Text.shrink_to_fit();
  return Text;
}

std::optional<std::string> LoadCacheFile(const std::string& Path, std::size_t MaxBytes) {
  try {
    return LoadTextFile(Path, MaxBytes);
  } catch (const EFileError&) {
    return std::nullopt;
  }
}

void RenameFile(const std::string& From, const std::string& To) {
  if (Calls.Rename(From.c_str(), To.c_str()) != 0) Raise(From, "cannot rename to " + To, errno);
}

std::optional<std::string> SetAsideFile(const std::string& Path, int Keep) {
  for (int I = 0; I < Keep; ++I) {
    const std::string Aside = Path + ".bad" + (I == 0 ? std::string() : "." + std::to_string(I));
#ifdef RENAME_NOREPLACE
    // Never over an older one, even one that appears meanwhile: the kernel checks.
    if (::renameat2(AT_FDCWD, Path.c_str(), AT_FDCWD, Aside.c_str(), RENAME_NOREPLACE) == 0) return Aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) Raise(Path, "cannot rename to " + Aside, errno);
#endif
    // A file system (or C library) that cannot refuse to replace: look first.
    struct stat Info {};
    if (::lstat(Aside.c_str(), &Info) == 0) continue;
    RenameFile(Path, Aside);
    return Aside;
  }
  return std::nullopt;
}

}  // namespace tk
