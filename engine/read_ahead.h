// Reads the attributes of a folder's entries ahead of the walk, on a thread
// of its own as well as on the walk's. The walk takes the entries in the
// listing's order; where the next one is not read yet, it reads the first
// few nobody has taken meanwhile, so two processors share the system calls
// and the walk never waits for a thread that is behind.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fs.h"

namespace tamberlo::engine {

class ReadAhead {
 public:
  // One entry of a listing. A folder's attributes are not read (|read| is
  // false); everything else's are, links followed.
  struct Entry {
    const char* name = nullptr;
    platform::DirReader::Type type = platform::DirReader::Type::kUnknown;
    bool read = false;
    int error = 0;  // of the attribute read, an errno value
    platform::FileAttributes attributes;
  };

  // A part of one folder's listing, offered to the thread while the walk
  // takes its entries. One per folder being walked; it is withdrawn when it
  // goes.
  class Batch {
   public:
    explicit Batch(ReadAhead& owner);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    friend class ReadAhead;
    struct Slot {
      std::uint32_t name = 0;  // where in |names| the name starts
      Entry entry;
      std::atomic<bool> done{false};
    };
    static constexpr std::size_t kSlots = 256;
    ReadAhead& owner;
    platform::DirRef dir;
    platform::DirHandle own;  // the thread's own handle of the folder, where it needs one
    std::vector<char> names;
    std::unique_ptr<Slot[]> slots;
    std::size_t count = 0;             // slots filled from the listing
    std::size_t taken = 0;             // slots the walk has had
    std::atomic<std::size_t> next{0};  // the first slot nobody has claimed for reading
    bool offered = false;
  };

  ReadAhead();   // starts the thread
  ~ReadAhead();  // stops it; every batch must have been withdrawn
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next entry of |reader|'s listing, through |batch|, its attributes
  // read; nullptr at the end of the listing. It stays valid until the next
  // call with the same batch.
  const Entry* Next(platform::DirReader& reader, Batch& batch);
  // Takes |batch| back: once this returns the thread no longer touches it,
  // and the folder may be closed. The walk calls it when it leaves the
  // folder, at the end of its listing or not.
  void Withdraw(Batch& batch);

 private:
  bool Fill(platform::DirReader& reader, Batch& batch);
  // Reads the first slot of |batch| nobody has claimed; false when none is
  // left.
  static bool ReadOne(Batch& batch, platform::DirRef dir);
  Batch* Offered();  // the newest batch with slots to read (guarded)
  void Loop();

  std::mutex mutex_;
  std::condition_variable work_, left_;
  std::vector<Batch*> offers_;  // oldest first (guarded)
  Batch* current_ = nullptr;    // the batch the thread reads in (guarded)
  std::atomic<unsigned> generation_{0};  // counts offers: the thread turns to the newest
  bool closing_ = false;
  struct Spare {
    std::unique_ptr<Batch::Slot[]> slots;
    std::vector<char> names;
  };
  std::vector<Spare> spare_;  // of batches gone (the walk's thread only)
  std::thread thread_;
};

}  // namespace tamberlo::engine
