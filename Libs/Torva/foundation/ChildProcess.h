#pragma once

// Running an external tool with its output captured, and creating folders.

#include <string>
#include <vector>

// Runs `program` with `args` (passed as they are, no shell, no quoting) and
// waits for it. On start the output is replaced by everything the program
// printed on standard output and standard error, zero bytes included, and
// `exitCode` receives its exit status. When `echo` is set the tool's file name
// and its command line are printed first. A program that cannot be started
// appends "\nFailed to start process" + program + "\n" to the output and
// returns false. Safe to call from several threads at once.
bool RunProcess(const std::string& program, const std::vector<std::string>& args,
                std::string& output, int& exitCode, bool echo);

// Creates every missing folder of `path` ("game:" resolved; '\\' and '/'
// both separate). True when the folder exists afterwards. Throws
// std::runtime_error when a file stands where the folder should be.
bool CreateDirectoryPath(const std::string& path);

// Creates one folder. True also when it exists already.
bool CreateDirectoryWide(const std::u16string& path);
