// Small text files a program keeps for its user (settings, arrangements): saved so
// that a crash, a full disk or a power cut at any moment leaves either the old file or
// the new one whole, never a mixture; read back with a missing file told apart from a
// file that could not be read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "toolkit/core/Object.h"

namespace tk {

// A file that could not be saved or read: which file, and why in words (the system's
// own description of the error, with the step that met it).
class EFileError : public Exception {
 public:
  EFileError(std::string APath, std::string AReason, bool AReplaced = false);
  const std::string& Path() const { return FPath; }
  const std::string& Reason() const { return FReason; }
  // For a save: the failure came after the new file took the old one's place, so the
  // new contents are there (though they may not outlast a crash).
  bool Replaced() const { return FReplaced; }

 private:
  std::string FPath;
  std::string FReason;
  bool FReplaced = false;
};

// Saves Text as the file at Path: creates the missing folders of Path for the user
// alone (0700), writes a new file beside the old one (0600), flushes it to the disk,
// renames it over the old one and flushes the folder, so that the rename itself
// lasts. On a failure before the rename the new file is removed and the old one is
// left as it was; any failure throws EFileError. A failure to flush the folder after
// the rename is reported too (EFileError::Replaced): the new file is in place but may
// not outlast a crash.
void SaveTextFile(const std::string& Path, std::string_view Text);

// The contents of the file at Path; nothing when there is no such file. Throws
// EFileError when it exists but cannot be read, is not a regular file (a folder, a
// FIFO, a device: refused without blocking), or is larger than MaxBytes.
std::optional<std::string> LoadTextFile(const std::string& Path, std::size_t MaxBytes = std::size_t{64} << 20);

// A file the program can do without, such as a cache: the contents of the file at
// Path, or nothing when it is missing, cannot be read, is not a regular file (refused
// without blocking) or is larger than MaxBytes. Never throws.
std::optional<std::string> LoadCacheFile(const std::string& Path, std::size_t MaxBytes);

// Saves such a file as SaveTextFile does (its folders for the user alone, a new file
// beside it renamed over it, so a reader finds the old contents or the new ones whole)
// but without flushing it to the disk: a cache lost in a crash is only made again, and
// a program should not wait on the disk for one as it ends. False when it could not be
// saved.
bool SaveCacheFile(const std::string& Path, std::string_view Bytes);

// Renames From to To, replacing To (a damaged file set aside). Throws EFileError.
void RenameFile(const std::string& From, const std::string& To);

// Moves the file at Path aside under the first free name of Path.bad, Path.bad.1, ...
// Path.bad.<Keep - 1>, never replacing one that is there (an older damaged file is
// kept too), and gives the name used; nothing when all Keep names are taken, the file
// then left where it is. Throws EFileError when it cannot be moved.
std::optional<std::string> SetAsideFile(const std::string& Path, int Keep = 10);

// $Variable when it holds an absolute path, else $HOME followed by Fallback; empty
// when neither is known: XdgFolder("XDG_CONFIG_HOME", "/.config").
std::string XdgFolder(const char* Variable, const char* Fallback);

// The system calls the file functions make, replaceable so that a test can make any
// one of them fail. Each behaves as the call of the same name (errno set on failure).
struct TFileCalls {
  int (*Open)(const char* Path, int Flags, mode_t Mode);
  ssize_t (*Write)(int Fd, const void* Data, std::size_t Size);
  ssize_t (*Read)(int Fd, void* Data, std::size_t Size);
  int (*Fsync)(int Fd);
  int (*Close)(int Fd);
  int (*Rename)(const char* From, const char* To);
  int (*Unlink)(const char* Path);
  int (*Mkdir)(const char* Path, mode_t Mode);
};
// The calls in use; assign to an entry to replace it, and restore it afterwards
// (DefaultFileCalls gives the system's own).
TFileCalls& FileCalls();
const TFileCalls& DefaultFileCalls();

}  // namespace tk
