// Runs the command-line tools of the build from a test: the command line through the shell, its
// standard output and standard error captured.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// The tools beside the test programs' build.
inline const std::string kMakeSample = std::string(SARVO_BINARY_DIR) + "/sarvo-make-sample";
inline const std::string kAnalyze = std::string(SARVO_BINARY_DIR) + "/sarvo-analyze";

struct TToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A text quoted for the shell.
inline std::string Quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command line; standard error passes through the file errFile.
inline TToolRun RunTool(const std::string &command, const std::string &errFile) {
  TToolRun r;
  FILE *p = popen((command + " 2>" + Quoted(errFile)).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadAll(errFile);
  return r;
}
