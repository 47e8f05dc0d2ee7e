#include "platform/printer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"

namespace platform {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temporary directory holding a fake "lp" (or none), put first on PATH and used as TMPDIR
// for the spooler's log; both variables come back afterwards.
class FakeSpooler {
 public:
  // script: the body of the fake lp, or nullopt for no lp at all.
  explicit FakeSpooler(std::optional<std::string> script) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorbix-lp-XXXXXX";
    dir_ = mkdtemp(pattern.data());
    Save("PATH", &old_path_);
    Save("TMPDIR", &old_tmpdir_);
    if (script) {
      std::string lp = dir_ + "/lp";
      std::ofstream(lp) << "#!/bin/sh\n" << *script;
      chmod(lp.c_str(), 0755);
      setenv("PATH", (dir_ + ":/usr/bin:/bin").c_str(), 1);
    } else {
      setenv("PATH", dir_.c_str(), 1);
    }
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~FakeSpooler() {
    Restore("PATH", old_path_);
    Restore("TMPDIR", old_tmpdir_);
    std::filesystem::remove_all(dir_);
  }
  const std::string& dir() const { return dir_; }

 private:
  static void Save(const char* name, std::optional<std::string>* out) {
    if (const char* v = getenv(name)) *out = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  std::string dir_;
  std::optional<std::string> old_path_;
  std::optional<std::string> old_tmpdir_;
};

TEST(SpoolerPrinterTest, EachJobReachesLpUnchanged) {
  FakeSpooler spooler("here=$(dirname \"$0\")\necho \"$@\" >> \"$here/args\"\n"
                      "cat >> \"$here/printed\"\n");
  std::string out = spooler.dir() + "/printed";
  std::string args = spooler.dir() + "/args";
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);

  auto printer = MakeSpoolerPrinter();
  printer->Write("SMITH JOHN\r\n");
  printer->Write(all_bytes);
  printer->EndJob();
  EXPECT_EQ("SMITH JOHN\r\n" + all_bytes, Slurp(out));
  printer->Write("\x9a\xe1\r\n");  // a second job
  printer->EndJob();
  printer->EndJob();  // no job open: nothing happens
  EXPECT_EQ("SMITH JOHN\r\n" + all_bytes + "\x9a\xe1\r\n", Slurp(out));
  EXPECT_EQ("-s\n-s\n", Slurp(args));
}

TEST(SpoolerPrinterTest, RefusedJobIsADeviceFault) {
  FakeSpooler spooler(
      "cat > /dev/null\necho 'lp: Error - No default destination.' >&2\nexit 1\n");
  auto printer = MakeSpoolerPrinter();
  printer->Write("LINE\r\n");
  try {
    printer->EndJob();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(25, f.code);
    EXPECT_EQ("Device fault", f.message);
  }
  // lp's complaint is kept in the log, away from the screen.
  EXPECT_EQ("lp: Error - No default destination.\n",
            Slurp(spooler.dir() + "/quorbix-lp.log"));
}

TEST(SpoolerPrinterTest, MissingLpIsDeviceUnavailable) {
  FakeSpooler spooler(std::nullopt);
  auto printer = MakeSpoolerPrinter();
  try {
    printer->Write("LINE\r\n");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(68, f.code);
    EXPECT_EQ("Device unavailable", f.message);
  }
  printer->EndJob();  // nothing was started
}

}  // namespace
}  // namespace platform
