// For tests: a fresh temporary directory reached as drive T:, for data files a test writes.
#ifndef QUORBIX_DATABASE_TEST_DATA_DIR_H_
#define QUORBIX_DATABASE_TEST_DATA_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "doubles/faulty_files.h"

namespace database {

class TestDataDir {
 public:
  TestDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorbix-db-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    platform::DriveMap drives;
    drives.Map('T', dir_);
    files_ = std::make_unique<doubles::FaultyFiles>(drives);
  }
  ~TestDataDir() { std::filesystem::remove_all(dir_); }
  TestDataDir(const TestDataDir&) = delete;
  TestDataDir& operator=(const TestDataDir&) = delete;

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(std::filesystem::path(dir_) / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(dir_) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string& path() const { return dir_; }
  // The files of the drives, with no planned failure until a test plans one.
  doubles::FaultyFiles& files() { return *files_; }

 private:
  std::string dir_;
  std::unique_ptr<doubles::FaultyFiles> files_;
};

}  // namespace database

#endif  // QUORBIX_DATABASE_TEST_DATA_DIR_H_
