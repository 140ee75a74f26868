// A temporary folder for one test, removed with the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// Creates a fresh folder under the system temporary directory with mkdtemp, which fills in the
// XXXXXX in place, and throws std::runtime_error if that fails. The destructor removes the folder
// and everything in it, ignoring errors so it never throws. Copying is deleted so two objects
// never remove the same folder.
class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sarvo-engine-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempDir(const TTempDir &) = delete;
  TTempDir &operator=(const TTempDir &) = delete;

  // Only joins the name to the folder path; nothing is created.
  std::string File(const std::string &name) const { return (FPath / name).string(); }
  const std::filesystem::path &Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};
