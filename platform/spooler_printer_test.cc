#include "platform/printer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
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

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A raw queue to an old printer takes the code page's bytes as they are.
TEST(SpoolerPrinterTest, EachJobReachesLpUnchangedInCodePage437) {
  FakeSpooler spooler("here=$(dirname \"$0\")\necho \"$@\" >> \"$here/args\"\n"
                      "cat >> \"$here/printed\"\n");
  std::string out = spooler.dir() + "/printed";
  std::string args = spooler.dir() + "/args";
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);

  auto printer = MakeSpoolerPrinter(kSpoolerTimeout, PrintCharset::kCp437);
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

// An ordinary queue reads text as UTF-8: each byte as the glyph the screen shows, the controls
// that lay out the page as they are.
TEST(SpoolerPrinterTest, EachJobReachesLpAsUtf8) {
  FakeSpooler spooler("cat >> \"$(dirname \"$0\")/printed\"\n");
  auto printer = MakeSpoolerPrinter();
  printer->Write("M\x9aLLER N\xa3\xa5" "EZ\r\n");
  printer->Write("\x0c\tG\xe1\x01\xc9\r\n");
  printer->EndJob();
  EXPECT_EQ("M\xc3\x9cLLER N\xc3\xba\xc3\x91" "EZ\r\n"
            "\x0c\tG\xc3\x9f\xe2\x98\xba\xe2\x95\x94\r\n",
            Slurp(spooler.dir() + "/printed"));
}

TEST(SpoolerPrinterTest, TheCharsetOfTheJob) {
  const struct {
    const char* value;
    PrintCharset charset;
  } kCases[] = {
      {nullptr, PrintCharset::kUtf8}, {"", PrintCharset::kUtf8},
      {"utf-8", PrintCharset::kUtf8}, {"cp437", PrintCharset::kCp437},
      {"CP437", PrintCharset::kCp437}, {"cp4370", PrintCharset::kUtf8},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.charset, PrintCharsetOf(c.value)) << (c.value ? c.value : "unset");
  }
  std::string all_bytes;
  for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
  EXPECT_EQ(all_bytes, PrintedBytes(all_bytes, PrintCharset::kCp437));
  // Every byte but the four controls becomes a whole UTF-8 character of its own.
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string printed = PrintedBytes(byte, PrintCharset::kUtf8);
    if (b == '\r' || b == '\n' || b == '\f' || b == '\t') {
      EXPECT_EQ(byte, printed) << b;
    } else {
      EXPECT_EQ(base::Cp437ToUtf8(byte), printed) << b;
    }
  }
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
  // lp's complaint comes with the failure, for the fatal report; nothing is left in TMPDIR.
  try {
    printer->Write("LINE\r\n");
    printer->EndJob();
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ("lp: Error - No default destination.", f.where);
  }
  EXPECT_EQ(std::vector<std::string>{"lp"}, Entries(spooler.dir()));
}

// Spoolers that misbehave: each job ends, in a failure with the spooler's last words where it
// had any, and never in a wait without end. The timeout is cut short here; the program waits
// kSpoolerTimeout.
struct SpoolerCase {
  const char* name;
  const char* script;
  std::size_t job_bytes;
  int code;            // 0: the job succeeds
  const char* detail;  // the spooler's last line, as the fatal report shows it
};
const SpoolerCase kSpoolerCases[] = {
    {"refuses", "cat >/dev/null\necho 'lp: first' >&2\necho 'lp: Error - refused.' >&2\nexit 3\n",
     10, 25, "lp: Error - refused."},
    {"closes its input early", "exec 0<&-\necho 'lp: gone' >&2\nexit 1\n", 1 << 20, 25,
     "lp: gone"},
    {"killed", "cat >/dev/null\nkill -9 $$\n", 10, 25, ""},
    {"a megabyte of messages, then the job", "head -c 1048576 /dev/zero | tr '\\0' 'x' >&2\n"
     "cat >/dev/null\n", 1 << 20, 0, ""},
    {"a megabyte of messages, then refuses",
     "cat >/dev/null\nhead -c 1048576 /dev/zero | tr '\\0' 'y' >&2\necho >&2\n"
     "printf 'lp: \\342\\200\\234caf\\303\\251\\342\\200\\235\\001\\n\\n' >&2\nexit 1\n",
     10, 25, "lp: caf\x82"},
    {"never finishes", "cat >/dev/null\nexec sleep 60\n", 10, 24, ""},
    {"never reads its input", "echo 'lp: stuck' >&2\nexec sleep 60\n", 1 << 20, 24,
     "lp: stuck"},
};

TEST(SpoolerPrinterTest, MisbehavingSpoolersEndTheJob) {
  for (const SpoolerCase& c : kSpoolerCases) {
    SCOPED_TRACE(c.name);
    FakeSpooler spooler(std::string(c.script));
    auto printer = MakeSpoolerPrinter(std::chrono::milliseconds(500));
    int code = 0;
    std::string detail;
    try {
      printer->Write(std::string(c.job_bytes, 'J'));
      printer->EndJob();
    } catch (const Failure& f) {
      code = f.code;
      detail = f.where;
    }
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.detail, detail);
    EXPECT_EQ(std::vector<std::string>{"lp"}, Entries(spooler.dir())) << "nothing in TMPDIR";
    printer->EndJob();  // the job is over: nothing is waited for again
  }
  int status;
  EXPECT_EQ(-1, waitpid(-1, &status, WNOHANG)) << "no spooler left unreaped";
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
    EXPECT_EQ("cannot start lp: No such file or directory (lp is in the package cups-client)",
              f.where);
  }
  printer->EndJob();  // nothing was started
}

}  // namespace
}  // namespace platform
