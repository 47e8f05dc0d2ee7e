/*
 * Puts a wrapper round each file it opens, which asks a FaultPlan before passing reads and writes
 * to the real file. The open step is checked first, then the base class opens the file and the
 * wrapper takes ownership of it. The plan is held by reference, so it must outlive the wrappers. A
 * planned failure is thrown before the inner call, so the real file never sees that operation;
 * closing an append file differs, as its bytes are flushed first.
 */
#include "doubles/faulty_files.h"

#include <utility>

namespace doubles {
namespace {

using Op = FaultPlan::Op;

// Both ways of reading count as the same step, so a rule with after at 1 lets one read of either
// kind pass.
class FaultySequentialFile : public SequentialFile {
 public:
  // The base is initialised before the members, so the path is read while inner still holds the
  // file.
  FaultySequentialFile(std::unique_ptr<SequentialFile> inner, FaultPlan& plan, std::size_t block)
      : SequentialFile(inner->host_path(), block), inner_(std::move(inner)), plan_(plan) {}

  std::size_t ReadBlock(uint8_t* into, std::size_t capacity) override {
    plan_.Check(Op::kRead, host_path());
    return inner_->ReadBlock(into, capacity);
  }
  std::size_t ReadAt(uint64_t position, char* into, std::size_t count) override {
    plan_.Check(Op::kRead, host_path());
    return inner_->ReadAt(position, into, count);
  }
  uint64_t Size() override { return inner_->Size(); }

 private:
  std::unique_ptr<SequentialFile> inner_;
  FaultPlan& plan_;
};

class FaultyAppendFile : public AppendFile {
 public:
  FaultyAppendFile(std::unique_ptr<AppendFile> inner, FaultPlan& plan)
      : AppendFile(inner->host_path()), inner_(std::move(inner)), plan_(plan) {}

  void Write(std::string_view bytes) override {
    // Once closed, a write is no longer a planned step; the inner file alone decides what becomes
    // of it.
    if (!closed_) plan_.Check(Op::kWrite, host_path());
    inner_->Write(bytes);
  }
  void WriteLine(std::string_view text) override {
    if (!closed_) plan_.Check(Op::kWrite, host_path());
    inner_->WriteLine(text);
  }
  void Flush() override { inner_->Flush(); }
  void FlushIfDue() override { inner_->FlushIfDue(); }
  // The end mark is a write like any other; the close fails only after the flush, as a host
  // close would.
  void Close(bool end_mark) override {
    // A repeated close records no second step. closed_ is set only after the check passes, so a
    // planned failure leaves the file counted as open.
    if (closed_) return;
    if (end_mark) Write(std::string_view("\x1a", 1));
    inner_->Flush();
    plan_.Check(Op::kClose, host_path());
    closed_ = true;
    // The mark has already gone out above, so the inner close must not add another.
    inner_->Close(/*end_mark=*/false);
  }

 private:
  std::unique_ptr<AppendFile> inner_;
  FaultPlan& plan_;
  bool closed_ = false;
};

class FaultyRandomFile : public RandomFile {
 public:
  FaultyRandomFile(std::unique_ptr<RandomFile> inner, FaultPlan& plan)
      : RandomFile(inner->host_path()), inner_(std::move(inner)), plan_(plan) {}

  std::string Read(int64_t position, std::size_t count) override {
    plan_.Check(Op::kRead, host_path());
    return inner_->Read(position, count);
  }
  void Write(int64_t position, std::string_view bytes) override {
    plan_.Check(Op::kWrite, host_path());
    inner_->Write(position, bytes);
  }
  int64_t Size() override { return inner_->Size(); }

 private:
  std::unique_ptr<RandomFile> inner_;
  FaultPlan& plan_;
};

}  // namespace

std::unique_ptr<SequentialFile> FaultyFiles::OpenHostSequential(std::string host_path,
                                                                std::size_t block) {
  plan_.Check(Op::kOpen, host_path);
  return std::make_unique<FaultySequentialFile>(
      Files::OpenHostSequential(std::move(host_path), block), plan_, block);
}

std::unique_ptr<AppendFile> FaultyFiles::OpenHostAppend(std::string host_path,
                                                        const WriteGuard& guard) {
  plan_.Check(Op::kOpen, host_path);
  return std::make_unique<FaultyAppendFile>(Files::OpenHostAppend(std::move(host_path), guard),
                                            plan_);
}

std::unique_ptr<RandomFile> FaultyFiles::OpenHostRandom(std::string host_path, bool writable) {
  plan_.Check(Op::kOpen, host_path);
  return std::make_unique<FaultyRandomFile>(
      Files::OpenHostRandom(std::move(host_path), writable), plan_);
}

void FaultyFiles::RenameHost(const std::string& from_path, const std::string& to_path) {
  // The step is recorded under the old path, so a rule has to match that one and not the new name.
  plan_.Check(Op::kRename, from_path);
  Files::RenameHost(from_path, to_path);
}

void PlannedWholeFiles::BeforeStep(platform::FileStep step, const std::string& host_path) {
  plan_.Check(step, host_path);
}

}  // namespace doubles
