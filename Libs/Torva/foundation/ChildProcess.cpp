#include "foundation/ChildProcess.h"

#include <cstdio>
#include <stdexcept>

#include "foundation/FileSystem.h"
#include "foundation/Strings.h"
#include "platform/Directory.h"
#include "platform/Process.h"

bool RunProcess(const std::string& program, const std::vector<std::string>& args,
                std::string& output, int& exitCode, bool echo) {
  if (echo) {
    std::string commandLine = program;
    for (const std::string& arg : args) commandLine += " " + arg;
    std::printf("%s %s\n", GetFileName(program).c_str(), commandLine.c_str());
  }
  if (!platform::RunChild(program, args, output, exitCode)) {
    output += "\nFailed to start process" + program + "\n";
    return false;
  }
  return true;
}

namespace {

// `path` is resolved and '/'-separated.
bool CreateResolvedPath(const std::string& path) {
  platform::FileInfo info;
  if (platform::GetFileInfo(path, info)) {
    if (info.isFolder) return true;
    throw std::runtime_error("Could not create directory because a file with the same name exists");
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) CreateResolvedPath(path.substr(0, slash));
  // Also true when another thread made it in the meantime.
  return platform::CreateFolder(path);
}

}  // namespace

bool CreateDirectoryPath(const std::string& path) {
  if (path.empty()) return false;
  // Resolving also drops a trailing separator, so "a/b/" creates a and b and
  // reports success, and matches existing folders whatever their case.
  std::string resolved;
  if (!GetFileSystem().ResolvePath(path, resolved)) return false;
  return CreateResolvedPath(resolved);
}

bool CreateDirectoryWide(const std::u16string& path) {
  if (path.empty()) return false;
  std::string resolved;
  if (!GetFileSystem().ResolvePath(ToNarrow(path), resolved)) return false;
  return platform::CreateFolder(resolved);
}
